#include "common/desktop/outlook_drag_drop.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/com/error.h"
#include "platform/http/charset.h"
#include "platform/text/utf16.h"

namespace korm {

namespace {

constexpr char kSource[] = "clsOutlookDragDrop";
constexpr char kContentsFormat[] = "FileContents";
constexpr char kDescriptorFormat[] = "FileGroupDescriptor";
constexpr char kWideDescriptorFormat[] = "FileGroupDescriptorW";
constexpr int32_t kErrFileAccess = 75;

// Record layout of the two descriptor forms.
constexpr std::size_t kAnsiRecordSize = 332;
constexpr std::size_t kWideRecordSize = 592;
constexpr std::size_t kNameOffset = 72;
constexpr std::size_t kNameChars = 260;

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

std::shared_ptr<IDataObject> ClipboardDataObject() { return std::make_shared<DataObject>(); }

clsOutlookDragDrop::clsOutlookDragDrop() : source_(ClipboardDataObject()) {}

void clsOutlookDragDrop::Source(const com::ObjectRef& value) {
  if (!value) {
    source_ = ClipboardDataObject();
    return;
  }
  auto data = std::dynamic_pointer_cast<IDataObject>(value);
  if (!data) com::Raise(com::kErrInvalidArgument, kSource);
  source_ = std::move(data);
}

std::optional<clsOutlookDragDrop::Descriptor> clsOutlookDragDrop::ReadDescriptor() {
  Descriptor d;
  const auto isBlock = [](const std::optional<DataMedium>& m) { return m && !m->stream && !m->storage; };
  if (auto medium = source_->GetData(kDescriptorFormat, -1); isBlock(medium)) {
    d.block = std::move(medium->bytes);
  } else if (auto wide = source_->GetData(kWideDescriptorFormat, -1); isBlock(wide)) {
    d.block = std::move(wide->bytes);
    d.wide = true;
  } else {
    return std::nullopt;
  }
  if (d.block.size() < 4) return d;
  // A count beyond the records the block holds would read past its end.
  const std::size_t records = (d.block.size() - 4) / (d.wide ? kWideRecordSize : kAnsiRecordSize);
  const uint32_t declared = ReadLe32(d.block.data());
  d.count = static_cast<int32_t>(std::min<std::size_t>({std::size_t{declared}, records, std::size_t{std::numeric_limits<int32_t>::max()}}));
  return d;
}

int32_t clsOutlookDragDrop::Count() {
  const auto d = ReadDescriptor();
  return d ? d->count : 0;
}

std::string clsOutlookDragDrop::Filename(int32_t Index) {
  const auto d = ReadDescriptor();
  if (!d) return {};
  if (Index < 0 || Index >= d->count) com::Raise(com::kErrInvalidArgument, kSource);
  const std::size_t recordSize = d->wide ? kWideRecordSize : kAnsiRecordSize;
  const uint8_t* field = d->block.data() + 4 + static_cast<std::size_t>(Index) * recordSize + kNameOffset;
  if (d->wide) {
    std::u16string name;
    for (std::size_t i = 0; i < kNameChars; ++i) {
      const char16_t c = static_cast<char16_t>(field[2 * i] | field[2 * i + 1] << 8);
      if (c == 0) break;
      name += c;
    }
    return text::ToUtf8(name);
  }
  // A field without NUL gives all of its characters.
  const std::size_t length = strnlen(reinterpret_cast<const char*>(field), kNameChars);
  return http::DecodeToUtf8(std::string_view(reinterpret_cast<const char*>(field), length), "windows-1252");
}

DataMedium clsOutlookDragDrop::Contents(int32_t Index) {
  auto medium = source_->GetData(kContentsFormat, Index);
  if (!medium) com::Raise(com::kErrInvalidArgument, kSource);
  return std::move(*medium);
}

std::vector<uint8_t> clsOutlookDragDrop::Bytes(DataMedium& medium) {
  if (medium.storage) {
    // The complete compound file of the item, as a file of its own holds it.
    std::optional<std::vector<uint8_t>> image = medium.storage->Image();
    if (!image) com::Raise(kErrFileAccess, kSource, "The item's storage cannot be copied");
    if (image->size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) com::Raise(com::kErrOverflow, kSource);
    return std::move(*image);
  }
  if (!medium.stream) {
    if (medium.bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) com::Raise(com::kErrOverflow, kSource);
    return std::move(medium.bytes);
  }
  const int64_t size = medium.stream->Size();
  if (size < 0 || size > std::numeric_limits<int32_t>::max()) com::Raise(com::kErrOverflow, kSource);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t got = medium.stream->Read(bytes.data() + done, bytes.size() - done);
    if (got == 0) break;
    done += got;
  }
  // A stream that ends before its stated size gives what it had.
  bytes.resize(done);
  return bytes;
}

std::vector<uint8_t> clsOutlookDragDrop::Attachment(int32_t Index, const std::string&) {
  DataMedium medium = Contents(Index);
  return Bytes(medium);
}

// The item's own name does not take part: the file goes where Filename says.
void clsOutlookDragDrop::SaveAttachment(int32_t Index, const std::string& Filename) {
  DataMedium medium = Contents(Index);
  if (medium.storage) {
    if (!medium.storage->SaveAs(Filename)) com::Raise(kErrFileAccess, kSource, "Path/File access error: '" + Filename + "'");
    return;
  }
  const std::vector<uint8_t> bytes = Bytes(medium);
  std::ofstream out(Filename, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) com::Raise(kErrFileAccess, kSource, "Path/File access error: '" + Filename + "'");
}

}  // namespace korm
