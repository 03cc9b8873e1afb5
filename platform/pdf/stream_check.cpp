#include "platform/pdf/stream_check.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/pdf/picture_rows.h"
#include "platform/pdf/picture_stream.h"
#include "platform/pdf/strict_reading.h"
#include "platform/pdf/unknown_filter.h"
#include "platform/pdf/whole_file.h"

namespace pdf::detail {

namespace {

// What a page draws under a filter no reader knows, no reader shows.
void RefuseUnknownFilter(QPDFObjectHandle dict, const std::string& what) {
  if (const std::string name = UnknownFilter(dict); !name.empty()) {
    throw std::runtime_error(what + " is under " + name + ", a filter no reader knows");
  }
}

}  // namespace

void FaultOf(const std::string& where, const std::function<void()>& check) {
  try {
    check();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    if (PastABound(e.what())) throw;
    throw std::runtime_error(where + ": " + e.what());
  }
}

StreamCheck::StreamCheck(std::vector<QPDFPageObjectHelper>& pages, StageDecoder& decoder, DecodeBudget& budget,
                         std::function<void(const std::string&)> note)
    : decoder_(decoder),
      budget_(budget),
      note_(std::move(note)),
      names_(pages),
      drawn_(*pages.front().getObjectHandle().getOwningQPDF()) {
  warn_ = [this](const std::string& text) {
    if (note_) note_("a picture: " + text);
  };
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pageResources_.push_back(pages[i].getAttribute("/Resources", false));
    QPDFObjectHandle contents = pages[i].getObjectHandle().getKey("/Contents");
    std::vector<QPDFObjectHandle> streams = contents.isArray() ? contents.getArrayAsVector()
                                                               : std::vector<QPDFObjectHandle>{contents};
    for (QPDFObjectHandle& stream : streams) {
      if (stream.isStream()) contentsPage_.try_emplace(stream.getObjGen(), i + 1);
    }
  }
  ReadStrictlyAndQuietly(scratch_);
  scratch_.emptyPDF();
}

std::optional<DrawnContents> StreamCheck::ContentsOf(QPDFObjectHandle stream) const {
  if (const auto page = contentsPage_.find(stream.getObjGen()); page != contentsPage_.end()) {
    return DrawnContents{"page " + std::to_string(page->second), pageResources_[page->second - 1]};
  }
  if (stream.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
    return DrawnContents{"the form of object " + stream.getObjGen().unparse(' '),
                         stream.getDict().getKey("/Resources")};
  }
  return drawn_.ContentsOf(stream);
}

std::optional<QPDFObjectHandle> StreamCheck::PictureDictOf(QPDFObjectHandle stream) const {
  if (const std::optional<MaskOf> mask = drawn_.MaskUseOf(stream.getObjGen())) {
    return MaskPictureDict(stream.getDict(), mask->use);
  }
  if (stream.getDict().getKey("/Subtype").isNameAndEquals("/Image")) return stream.getDict();
  return std::nullopt;
}

std::string StreamCheck::NameOf(QPDFObjectHandle stream, const std::optional<DrawnContents>& contents) const {
  if (contents) return contents->name;
  if (stream.getDict().getKey("/Subtype").isNameAndEquals("/Image")) return names_.Of(stream.getObjGen());
  if (const std::optional<MaskOf> mask = drawn_.MaskUseOf(stream.getObjGen())) {
    return (mask->use == MaskUse::kSoftMask ? "the soft mask of " : "the mask of ") + names_.Of(mask->picture);
  }
  if (std::optional<std::string> shading = drawn_.ShadingDataOf(stream.getObjGen())) return *shading;
  return "object " + stream.getObjGen().unparse(' ');
}

void StreamCheck::Check(QPDFObjectHandle stream) {
  const std::optional<DrawnContents> contents = ContentsOf(stream);
  std::optional<InlinePictures> inlines;
  if (contents) inlines.emplace(kMaxPictureData);
  StagesDecoded decoded;
  FaultOf(NameOf(stream, contents), [&] {
    if (contents || PictureDictOf(stream) || drawn_.ShadingDataOf(stream.getObjGen())) {
      RefuseUnknownFilter(stream.getDict(), "object " + stream.getObjGen().unparse(' '));
    }
    decoded = decoder_.Decode(stream, budget_, inlines ? &*inlines : nullptr);
    if (decoded.picture) CheckPicture(stream, names_.Of(stream.getObjGen()), decoded, PictureDictOf(stream));
    if (contents) return;
    if (const std::optional<QPDFObjectHandle> dict = PictureDictOf(stream)) CheckRows(*dict, decoded);
  });
  // Contents under a filter no decoder of ours reads stay unread.
  if (inlines && decoded.whole) CheckInline(*inlines, *contents);
}

void StreamCheck::CheckPicture(QPDFObjectHandle stream, const std::string& name, const StagesDecoded& decoded,
                               const std::optional<QPDFObjectHandle>& dict) {
  // The picture layer decodes the filters before the picture again and
  // counts what they give.
  budget_.Refund(decoded.lastBytes);
  const std::string unread = CheckPictureStream(stream, dict, budget_, warn_);
  if (!unread.empty() && note_) note_(name + ": fax coding not read (" + unread + ")");
}

void StreamCheck::CheckRows(QPDFObjectHandle dict, const StagesDecoded& decoded, QPDFObjectHandle resources) {
  // What a picture filter gives, the picture layer has read.
  if ((decoded.whole || decoded.atMost) && !decoded.picture) CheckPictureRows(dict, decoded.lastBytes, resources);
}

void StreamCheck::CheckInline(InlinePictures& found, const DrawnContents& where) {
  found.finish();
  if (!found.Fault().empty()) throw std::runtime_error(where.name + ": " + found.Fault());
  int number = 0;
  for (const InlinePicture& picture : found.Found()) {
    const std::string name = "inline picture " + std::to_string(++number) + " on " + where.name;
    FaultOf(name, [&] {
      QPDFObjectHandle stream = InlinePictureStream(scratch_, picture);
      RefuseUnknownFilter(stream.getDict(), "its data");
      const StagesDecoded decoded = decoder_.Decode(stream, budget_);
      if (decoded.picture) CheckPicture(stream, name, decoded, stream.getDict());
      CheckRows(stream.getDict(), decoded, where.resources);
    });
  }
}

}  // namespace pdf::detail
