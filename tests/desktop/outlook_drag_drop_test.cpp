#include "common/desktop/outlook_drag_drop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/text/utf16.h"
#include "tests/support/com_error.h"
#include "tests/support/temp_dir.h"

namespace {

using korm::clsOutlookDragDrop;
using korm::DataMedium;
using korm::DataObject;

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

void PutLe32(std::vector<uint8_t>& block, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) block[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A descriptor block as a mail client puts it on a drop: count, then one
// record per item with the name at byte 72 (ANSI bytes or UTF-16LE).
std::vector<uint8_t> AnsiDescriptor(const std::vector<std::string>& names, uint32_t count) {
  std::vector<uint8_t> block(4 + names.size() * 332, 0xEE);
  PutLe32(block, 0, count);
  for (std::size_t i = 0; i < names.size(); ++i) {
    uint8_t* field = &block[4 + i * 332 + 72];
    std::memset(field, 0, 260);
    std::memcpy(field, names[i].data(), std::min<std::size_t>(names[i].size(), 260));
  }
  return block;
}
std::vector<uint8_t> AnsiDescriptor(const std::vector<std::string>& names) {
  return AnsiDescriptor(names, static_cast<uint32_t>(names.size()));
}

std::vector<uint8_t> WideDescriptor(const std::vector<std::string>& names) {
  std::vector<uint8_t> block(4 + names.size() * 592, 0xEE);
  PutLe32(block, 0, static_cast<uint32_t>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    uint8_t* field = &block[4 + i * 592 + 72];
    std::memset(field, 0, 520);
    const std::vector<uint8_t> utf16 = text::ToUtf16LeBytes(names[i]);
    std::memcpy(field, utf16.data(), utf16.size());
  }
  return block;
}

// Contents that come as a stream, in small reads, shorter than stated when asked.
class ChunkedStream : public korm::DataStream {
 public:
  ChunkedStream(std::string data, int64_t stated) : data_(std::move(data)), stated_(stated) {}
  int64_t Size() override { return stated_; }
  std::size_t Read(uint8_t* buffer, std::size_t count) override {
    const std::size_t n = std::min({count, std::size_t{3}, data_.size() - pos_});
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string data_;
  int64_t stated_;
  std::size_t pos_ = 0;
};

std::shared_ptr<DataObject> Drop(const char* format, std::vector<uint8_t> descriptor) {
  auto data = std::make_shared<DataObject>();
  data->SetData(format, -1, DataMedium{std::move(descriptor), nullptr});
  return data;
}

TEST(OutlookDragDrop, DescriptorsInBothForms) {
  const std::vector<std::string> names{"Report.msg", "Größe € Ω.txt", "報告.pdf"};
  struct Case {
    const char* name;
    std::shared_ptr<DataObject> data;
    std::vector<std::string> expected;
  } cases[] = {
      {"wide only", Drop("FileGroupDescriptorW", WideDescriptor(names)), names},
      // windows-1252: "Gr\xF6\xDF" "e \x80 ", the Greek letter has no byte there.
      {"ansi", Drop("FileGroupDescriptor", AnsiDescriptor({"Report.msg", "Gr\xF6\xDF" "e \x80.txt"})),
       {"Report.msg", "Größe €.txt"}},
      {"field without NUL", Drop("FileGroupDescriptor", AnsiDescriptor({std::string(260, 'a')})), {std::string(260, 'a')}},
  };
  // Both offered: the ANSI list is the one read.
  auto both = Drop("FileGroupDescriptor", AnsiDescriptor({"ansi.txt"}));
  both->SetData("FileGroupDescriptorW", -1, DataMedium{WideDescriptor({"wide.txt", "second"}), nullptr});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clsOutlookDragDrop drop;
    drop.Source(c.data);
    ASSERT_EQ(drop.Count(), static_cast<int32_t>(c.expected.size()));
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(drop.Filename(static_cast<int32_t>(i)), c.expected[i]);
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.Filename(drop.Count()); }), com::kErrInvalidArgument);
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.Filename(-1); }), com::kErrInvalidArgument);
  }
  clsOutlookDragDrop drop;
  drop.Source(both);
  EXPECT_EQ(drop.Count(), 1);
  EXPECT_EQ(drop.Filename(0), "ansi.txt");
}

TEST(OutlookDragDrop, CountNeverReachesPastTheBlock) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    int32_t count;
  } cases[] = {
      {"count larger than the records", AnsiDescriptor({"a", "b"}, 1000), 2},
      {"count of 2^32-1", AnsiDescriptor({"a"}, 0xFFFFFFFFu), 1},
      {"shorter than a count", {1, 0}, 0},
      {"count of 0", AnsiDescriptor({"a"}, 0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clsOutlookDragDrop drop;
    drop.Source(Drop("FileGroupDescriptor", c.block));
    EXPECT_EQ(drop.Count(), c.count);
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.Filename(c.count); }), com::kErrInvalidArgument);
  }
}

TEST(OutlookDragDrop, SourceWithoutDescriptorsAndSourceChanges) {
  clsOutlookDragDrop drop;  // the clipboard, which offers no virtual files here
  EXPECT_EQ(drop.Count(), 0);
  EXPECT_EQ(drop.Filename(0), "");
  auto data = Drop("FileGroupDescriptorW", WideDescriptor({"x"}));
  drop.Source(data);
  EXPECT_EQ(drop.Count(), 1);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.Source(std::make_shared<com::Object>()); }), com::kErrInvalidArgument);
  EXPECT_EQ(drop.Count(), 1);  // former source kept
  drop.Source(nullptr);
  EXPECT_EQ(drop.Count(), 0);
}

TEST(OutlookDragDrop, ContentsAsBytesOrStream) {
  auto data = Drop("FileGroupDescriptorW", WideDescriptor({"a.txt", "b.msg", "c.bin", "empty"}));
  data->SetData("FileContents", 0, DataMedium{Bytes("global memory"), nullptr});
  data->SetData("FileContents", 1, DataMedium{{}, std::make_shared<ChunkedStream>(std::string("stream\0body", 11), 11)});
  data->SetData("FileContents", 2, DataMedium{{}, std::make_shared<ChunkedStream>("short", 50)});
  data->SetData("FileContents", 3, DataMedium{{}, std::make_shared<ChunkedStream>("", 0)});
  clsOutlookDragDrop drop;
  drop.Source(data);
  EXPECT_EQ(drop.Attachment(0), Bytes("global memory"));
  EXPECT_EQ(drop.Attachment(1), Bytes(std::string("stream\0body", 11)));
  EXPECT_EQ(drop.Attachment(2), Bytes("short"));
  EXPECT_EQ(drop.Attachment(3), Bytes(""));
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.Attachment(4); }), com::kErrInvalidArgument);

  data->SetData("FileContents", 5, DataMedium{{}, std::make_shared<ChunkedStream>("", int64_t{1} << 31)});
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.Attachment(5); }), com::kErrOverflow);
}

TEST(OutlookDragDrop, SaveAttachmentReplacesFileAndRefusesNamesWithPaths) {
  testsupport::TempDir dir;
  const std::vector<std::string> names{"note.txt", "../../escape.txt", "..\\escape.txt", "..", "sub/x.txt", "a..b.txt"};
  auto data = Drop("FileGroupDescriptorW", WideDescriptor(names));
  for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
    data->SetData("FileContents", i, DataMedium{Bytes("new"), nullptr});
  }
  clsOutlookDragDrop drop;
  drop.Source(data);
  struct Case {
    int32_t index;
    bool saved;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, false}, {5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(names[c.index]);
    const std::string target = dir.Write("item" + std::to_string(c.index), "a longer old content");
    const int error = testsupport::ErrorNumberOf([&] { drop.SaveAttachment(c.index, target); });
    EXPECT_EQ(error, c.saved ? 0 : com::kErrInvalidArgument);
    EXPECT_EQ(testsupport::ReadFileBytes(target), c.saved ? "new" : "a longer old content");
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()).parent_path() / "escape.txt"));
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.SaveAttachment(0, dir / "missing/folder/x"); }), 75);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.SaveAttachment(9, dir / "nine"); }), com::kErrInvalidArgument);
}

}  // namespace
