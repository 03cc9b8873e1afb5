#include "common/desktop/outlook_drag_drop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include "common/desktop/compound_storage.h"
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
  data->SetData(format, -1, DataMedium{std::move(descriptor), nullptr, nullptr});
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
  both->SetData("FileGroupDescriptorW", -1, DataMedium{WideDescriptor({"wide.txt", "second"}), nullptr, nullptr});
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
  data->SetData("FileContents", 0, DataMedium{Bytes("global memory"), nullptr, nullptr});
  data->SetData("FileContents", 1, DataMedium{{}, std::make_shared<ChunkedStream>(std::string("stream\0body", 11), 11), nullptr});
  data->SetData("FileContents", 2, DataMedium{{}, std::make_shared<ChunkedStream>("short", 50), nullptr});
  data->SetData("FileContents", 3, DataMedium{{}, std::make_shared<ChunkedStream>("", 0), nullptr});
  clsOutlookDragDrop drop;
  drop.Source(data);
  EXPECT_EQ(drop.Attachment(0), Bytes("global memory"));
  EXPECT_EQ(drop.Attachment(1), Bytes(std::string("stream\0body", 11)));
  EXPECT_EQ(drop.Attachment(2), Bytes("short"));
  EXPECT_EQ(drop.Attachment(3), Bytes(""));
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.Attachment(4); }), com::kErrInvalidArgument);

  data->SetData("FileContents", 5, DataMedium{{}, std::make_shared<ChunkedStream>("", int64_t{1} << 31), nullptr});
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.Attachment(5); }), com::kErrOverflow);
}

// The item's own name, path or not, never decides where the file goes.
TEST(OutlookDragDrop, SaveAttachmentWritesWhereToldWhateverTheItemsName) {
  testsupport::TempDir dir;
  const std::vector<std::string> names{"note.txt", "../../escape.txt", "..\\escape.txt", "..", "sub/x.txt", "a..b.txt"};
  auto data = Drop("FileGroupDescriptorW", WideDescriptor(names));
  for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
    data->SetData("FileContents", i, DataMedium{Bytes("new " + names[i]), nullptr, nullptr});
  }
  clsOutlookDragDrop drop;
  drop.Source(data);
  for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
    SCOPED_TRACE(names[i]);
    const std::string target = dir.Write("item" + std::to_string(i), "a longer old content");
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.SaveAttachment(i, target); }), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(target), "new " + names[i]);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()).parent_path() / "escape.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.SaveAttachment(0, dir / "missing/folder/x"); }), 75);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.SaveAttachment(9, dir / "nine"); }), com::kErrInvalidArgument);
}

// A mail message as a compound file: streams at the top, a sub-storage with
// its own class ID holding an attachment, and an empty sub-storage.
std::vector<uint8_t> MessageImage() {
  GsfOutput* memory = gsf_output_memory_new();
  GsfOutfile* root = gsf_outfile_msole_new(memory);
  const guint8 rootId[16] = {0x0b, 0x0d, 0x02, 0, 0, 0, 0, 0, 0xc0, 0, 0, 0, 0, 0, 0, 0x46};
  const guint8 attachId[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), rootId);
  const auto stream = [](GsfOutfile* parent, const char* name, const std::string& content) {
    GsfOutput* s = gsf_outfile_new_child(parent, name, FALSE);
    gsf_output_write(s, content.size(), reinterpret_cast<const guint8*>(content.data()));
    gsf_output_close(s);
    g_object_unref(s);
  };
  stream(root, "__substg1.0_0037001F", "S\0u\0b\0j\0");
  stream(root, "__properties_version1.0", std::string(5000, 'p'));  // past the small-stream limit
  GsfOutput* attach = gsf_outfile_new_child(root, "__attach_version1.0_#00000000", TRUE);
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(attach), attachId);
  stream(GSF_OUTFILE(attach), "__substg1.0_37010102", "%PDF-1.4 attachment");
  gsf_output_close(attach);
  g_object_unref(attach);
  GsfOutput* empty = gsf_outfile_new_child(root, "__nameid_version1.0", TRUE);
  gsf_output_close(empty);
  g_object_unref(empty);
  gsf_output_close(GSF_OUTPUT(root));
  g_object_unref(root);
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
  std::vector<uint8_t> image(bytes, bytes + gsf_output_size(memory));
  g_object_unref(memory);
  return image;
}

// Every storage (with its class ID) and stream (with its content) of a
// compound file, one line each, depth first; "unreadable" when it is none.
std::string Tree(GsfInfile* storage, const std::string& path = "/") {
  std::string out;
  guint8 id[16];
  if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(storage), id)) {
    out += path + " class " + std::to_string(id[0]) + "." + std::to_string(id[15]) + "\n";
  }
  for (int i = 0; i < gsf_infile_num_children(storage); ++i) {
    GsfInput* child = gsf_infile_child_by_index(storage, i);
    const std::string name = path + gsf_infile_name_by_index(storage, i);
    if (gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
      out += Tree(GSF_INFILE(child), name + "/");
    } else {
      const auto size = static_cast<std::size_t>(gsf_input_size(child));
      const guint8* content = gsf_input_read(child, size, nullptr);
      out += name + " = " + (size > 40 ? std::to_string(size) + " bytes" : std::string(reinterpret_cast<const char*>(content), size)) + "\n";
    }
    g_object_unref(child);
  }
  return out;
}
std::string Tree(const std::vector<uint8_t>& image) {
  GsfInput* input = gsf_input_memory_new_clone(image.data(), static_cast<gsf_off_t>(image.size()));
  GsfInfile* root = gsf_infile_msole_new(input, nullptr);
  std::string tree = root ? Tree(root) : "unreadable";
  if (root) g_object_unref(root);
  g_object_unref(input);
  return tree;
}

TEST(OutlookDragDrop, StorageItemsComeBackAsCompoundFiles) {
  gsf_init();
  const std::vector<uint8_t> image = MessageImage();
  const std::string tree = Tree(image);
  ASSERT_NE(tree, "unreadable");
  EXPECT_NE(tree.find("/__attach_version1.0_#00000000/ class 1.16\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("/__attach_version1.0_#00000000/__substg1.0_37010102 = %PDF-1.4 attachment\n"), std::string::npos) << tree;

  auto storage = korm::CompoundStorage::FromImage(image);
  ASSERT_TRUE(storage);
  auto data = Drop("FileGroupDescriptorW", WideDescriptor({"Subject.msg"}));
  data->SetData("FileContents", 0, DataMedium{{}, nullptr, storage});
  clsOutlookDragDrop drop;
  drop.Source(data);

  const std::vector<uint8_t> attachment = drop.Attachment(0);
  EXPECT_EQ(Tree(attachment), tree);
  testsupport::TempDir dir;
  const std::string target = dir.Write("Subject.msg", std::string(100000, 'o'));  // replaced, not overwritten in place
  drop.SaveAttachment(0, target);
  const std::string saved = testsupport::ReadFileBytes(target);
  EXPECT_EQ(Tree(std::vector<uint8_t>(saved.begin(), saved.end())), tree);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { drop.SaveAttachment(0, dir / "missing/folder/x.msg"); }), 75);
  // A second reading gives the same storage again.
  EXPECT_EQ(Tree(drop.Attachment(0)), tree);

  for (const std::vector<uint8_t>& notOne : {std::vector<uint8_t>{}, Bytes("plain text, not a compound file"),
                                            std::vector<uint8_t>(image.begin(), image.begin() + 512)}) {
    EXPECT_FALSE(korm::CompoundStorage::FromImage(notOne));
  }
}

}  // namespace
