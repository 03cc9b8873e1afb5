#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "common/file_system.h"
#include "common/zip_archive.h"
#include "platform/com/error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/com_error.h"
#include "tests/support/zip_bomb.h"

namespace {

using testsupport::ErrorNumberOf;

using korm::clsFileSystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;

// Writes a zip archive holding the given (name, content) entries as named,
// whatever the names say; without declared sizes the headers leave the
// sizes open, as a streaming writer does.
void CraftZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
              bool declareSizes = true) {
  std::unique_ptr<archive, decltype(&archive_write_free)> w(archive_write_new(), archive_write_free);
  ASSERT_EQ(archive_write_set_format_zip(w.get()), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(w.get(), path.c_str()), ARCHIVE_OK);
  for (const auto& [name, content] : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), archive_entry_free);
    archive_entry_copy_pathname(e.get(), name.c_str());
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    if (declareSizes) archive_entry_set_size(e.get(), static_cast<la_int64_t>(content.size()));
    ASSERT_EQ(archive_write_header(w.get(), e.get()), ARCHIVE_OK) << name;
    ASSERT_EQ(archive_write_data(w.get(), content.data(), content.size()), static_cast<la_ssize_t>(content.size()));
  }
  ASSERT_EQ(archive_write_close(w.get()), ARCHIVE_OK);
}

class ZipFiles : public ::testing::Test {
 protected:
  TempDir dir;
  clsFileSystem fs;
};

TEST_F(ZipFiles, CreateZipFileWritesTheEmptyArchive) {
  const std::string zip = dir.Write("a.zip", "something else");
  ASSERT_TRUE(fs.CreateZipFile(zip));
  const std::string bytes = ReadFileBytes(zip);
  EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_TRUE(fs.ZipReady(zip, 0));
}

TEST_F(ZipFiles, FilesAndFoldersRoundTrip) {
  const std::string zip = dir / "case.zip";
  ASSERT_TRUE(fs.CreateZipFile(zip));
  dir.Write("in/doc.xml", "<doc/>");
  dir.Write("in/pages/p1.png", std::string("\x89PNG\0\1", 6));
  dir.Write("in/pages/deep/p2.png", "two");
  dir.Write("in/数据.txt", "中文");
  EXPECT_TRUE(fs.AddToZipFile(dir / "in/doc.xml", zip));
  EXPECT_TRUE(fs.AddToZipFile(dir / "in/pages/", zip));
  EXPECT_TRUE(fs.AddToZipFile(dir / "in/数据.txt", zip));
  EXPECT_TRUE(fs.ZipReady(zip, 3));
  EXPECT_FALSE(fs.ZipReady(zip, 2));

  // A name the archive holds already is not added again.
  EXPECT_FALSE(fs.AddToZipFile(dir / "in/doc.xml", zip));
  EXPECT_FALSE(fs.AddToZipFile(dir / "in/missing.txt", zip));
  EXPECT_TRUE(fs.ZipReady(zip, 3));

  const std::string out = dir / "out";
  const com::Variant result = fs.UnzipFile(zip, out, true);
  ASSERT_NE(result.Get<bool>(), nullptr);
  EXPECT_TRUE(*result.Get<bool>());
  EXPECT_EQ(ReadFileBytes(out + "/doc.xml"), "<doc/>");
  EXPECT_EQ(ReadFileBytes(out + "/pages/p1.png"), std::string("\x89PNG\0\1", 6));
  EXPECT_EQ(ReadFileBytes(out + "/pages/deep/p2.png"), "two");
  EXPECT_EQ(ReadFileBytes(out + "/数据.txt"), "中文");
  EXPECT_TRUE(fs.ZipReady(out, 3));

  // Unpacking again replaces what is there.
  dir.Write("out/doc.xml", "changed");
  EXPECT_TRUE(fs.UnzipFile(zip, out).ToBool());
  EXPECT_EQ(ReadFileBytes(out + "/doc.xml"), "<doc/>");
}

TEST_F(ZipFiles, EntriesThatClimbOutAreRefused) {
  const std::string zip = dir / "evil.zip";
  const std::string outside = dir / "abs.txt";
  CraftZip(zip, {{"../escaped.txt", "x"},
                 {"sub/../../escaped2.txt", "x"},
                 {outside, "x"},
                 {"good/ok.txt", "fine"},
                 {"..", "x"}});
  const std::string out = dir / "out";
  ASSERT_NE(fs.CreateFolder(out), 0);
  EXPECT_FALSE(fs.UnzipFile(zip, out).ToBool());
  EXPECT_EQ(ReadFileBytes(out + "/good/ok.txt"), "fine");
  EXPECT_FALSE(fs.FileExists(dir / "escaped.txt"));
  EXPECT_FALSE(fs.FileExists(dir / "escaped2.txt"));
  EXPECT_FALSE(fs.FileExists(outside));
}

TEST_F(ZipFiles, EntryNamesAreJudgedByTheirParts) {
  const std::pair<const char*, bool> cases[] = {
      {"a.txt", true},   {"dir/a.txt", true}, {"dir/", true},     {"..a/b", true},  {"a..b", true},
      {"./a.txt", true}, {"../a", false},     {"a/../b", false}, {"a/..", false},  {"/etc/passwd", false},
      {"", false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(korm::zip::IsSafeEntryName(name), safe) << name;
}

TEST_F(ZipFiles, WhatDoesNotOpenRaisesNoObject) {
  const std::string notZip = dir.Write("plain.txt", "just text");
  const std::string zip = dir / "ok.zip";
  ASSERT_TRUE(fs.CreateZipFile(zip));
  dir.Write("item.txt", "x");
  EXPECT_EQ(ErrorNumberOf([&] { fs.AddToZipFile(dir / "item.txt", dir / "missing.zip"); }), com::kErrObjectNotSet);
  EXPECT_EQ(ErrorNumberOf([&] { fs.AddToZipFile(dir / "item.txt", notZip); }), com::kErrObjectNotSet);
  EXPECT_EQ(ErrorNumberOf([&] { fs.UnzipFile(dir / "missing.zip", dir.path()); }), com::kErrObjectNotSet);
  EXPECT_EQ(ErrorNumberOf([&] { fs.UnzipFile(zip, dir / "no-such-folder"); }), com::kErrObjectNotSet);
  EXPECT_EQ(ErrorNumberOf([&] { fs.ZipReady(dir / "missing.zip", 0); }), com::kErrObjectNotSet);
  EXPECT_FALSE(fs.FolderExists(dir / "no-such-folder"));
}

// A small archive whose entry inflates far beyond what it takes on disk is
// refused at the bound, whether its header tells the size or not, by a read
// into memory and by an unpacking alike: the unpacking leaves no file of the
// refused entry (no cut one either) and still writes the entries that fit.
TEST_F(ZipFiles, EntriesAreReadUpToTheirBound) {
  constexpr std::size_t kBound = 1 << 20;
  constexpr korm::zip::Bounds bounds{kBound, 4 * kBound, 5000};
  const std::string zeros(4 * kBound, '\0');
  const struct {
    const char* name;
    std::string content;
    bool declared;
    bool read;
  } cases[] = {
      {"bomb with its size", zeros, true, false},
      {"bomb without its size", zeros, false, false},
      {"one byte over", std::string(kBound + 1, 'x'), false, false},
      {"exactly the bound", std::string(kBound, 'x'), false, true},
      {"small entry", "<doc/>", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = dir / "part.zip";
    CraftZip(zip, {{"part/doc.xml", c.content}}, c.declared);
    if (c.content.size() == zeros.size()) {
      EXPECT_LT(ReadFileBytes(zip).size(), 64u * 1024);
    }
    const auto bytes = korm::zip::ReadFileEntry(zip, "part/doc.xml", bounds);
    ASSERT_EQ(bytes.has_value(), c.read);
    if (c.read) {
      EXPECT_EQ(*bytes, c.content);
    }

    CraftZip(zip, {{"part/doc.xml", c.content}, {"part/small.txt", "fits"}}, c.declared);
    const std::string out = dir / "out";
    fs.DeleteFolder(out, true, false);
    EXPECT_EQ(fs.UnzipFile(zip, out, true, bounds).ToBool(), c.read);
    EXPECT_EQ(fs.FileExists(out + "/part/doc.xml"), c.read);
    if (c.read) {
      EXPECT_EQ(ReadFileBytes(out + "/part/doc.xml"), c.content);
    }
    EXPECT_EQ(ReadFileBytes(out + "/part/small.txt"), "fits");
  }
}

// A small archive of many entries, each within its bound, can still inflate
// to far more than the disk holds, and one whose entries overlap does so in
// a few KB. The unpacking stops where the whole archive passes its bound
// (or its count of entries), before writing past it: what it wrote is whole
// files only, never more than the bound, and it says why. Many small
// entries, and entries that fill the bound exactly, still unpack.
TEST_F(ZipFiles, AWholeArchiveIsBoundedInBytesAndEntries) {
  constexpr std::size_t kBound = 1 << 20;
  constexpr korm::zip::Bounds small{kBound, 4 * kBound, 50};
  const auto entries = [this](std::size_t count, std::size_t size, bool declared = true) {
    std::vector<std::pair<std::string, std::string>> made;
    for (std::size_t i = 0; i < count; ++i) made.push_back({"part/" + std::to_string(i) + ".bin", std::string(size, '\0')});
    CraftZip(dir / "many.zip", made, declared);
  };
  const auto overlapping = [this](std::size_t count, std::size_t zeros) {
    dir.Write("many.zip", testsupport::OverlappingZip(count, zeros));
  };
  const struct {
    const char* name;
    std::function<void()> make;
    korm::zip::Bounds bounds;
    std::size_t fileSize;  // what each whole file holds at least
    const char* fault;     // a part of the reason given; "" for a whole archive
    bool listed;           // the list of entries reads
  } cases[] = {
      {"30 entries of the entry bound", [&] { entries(30, kBound); }, small, kBound,
       "inflate past 4194304 bytes together", true},
      {"30 such entries without their sizes", [&] { entries(30, kBound, false); }, small, kBound,
       "inflate past 4194304 bytes together", true},
      {"40 entries whose data overlap", [&] { overlapping(40, kBound - 4096); }, small, kBound - 4096,
       "inflate past 4194304 bytes together", true},
      {"overlapping entries at the default bounds", [&] { overlapping(5, 60u << 20); }, korm::zip::kDefaultBounds,
       60u << 20, "inflate past 268435456 bytes together", true},
      {"one entry more than the count", [&] { entries(51, 10); }, small, 10, "more than 50 entries", false},
      {"entries filling the bound exactly", [&] { entries(4, kBound); }, small, kBound, "", true},
      {"as many entries as the count", [&] { entries(50, 10); }, small, 10, "", true},
      {"many small entries at the default bounds", [&] { entries(3000, 10); }, korm::zip::kDefaultBounds, 10, "",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = dir / "many.zip";
    c.make();
    EXPECT_LT(std::filesystem::file_size(zip), 512u * 1024);
    const std::string out = dir / "out";
    fs.DeleteFolder(out, true, false);
    std::string fault;
    const bool whole = *c.fault == '\0';
    EXPECT_EQ(fs.UnzipFile(zip, out, true, c.bounds, &fault).ToBool(), whole);
    if (whole) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
    // Only whole files are left, and no more than the bounds allow.
    std::uintmax_t written = 0;
    std::size_t files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(out)) {
      if (!item.is_regular_file()) continue;
      ++files;
      written += item.file_size();
      EXPECT_GE(item.file_size(), c.fileSize) << item.path();
    }
    EXPECT_LE(written, c.bounds.totalBytes);
    EXPECT_LE(files, c.bounds.entries);
    // A list of the entries keeps to the count as well.
    EXPECT_EQ(korm::zip::Entries(zip, c.bounds).has_value(), c.listed);
  }
}

// An archive cut short, or with a flipped byte in an entry's data, does not
// unpack whole: the damaged entry is left out and the result says so.
TEST_F(ZipFiles, ADamagedArchiveDoesNotUnpackWhole) {
  // Text that does not shrink, so every part of the archive is entry data.
  const auto noise = [](uint32_t seed) {
    std::string text(200000, '\0');
    for (char& c : text) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    return text;
  };
  const std::string zip = dir / "doc.zip";
  CraftZip(zip, {{"part/a.txt", noise(1)}, {"part/b.txt", noise(2)}});
  const std::string whole = ReadFileBytes(zip);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut in its second entry", whole.substr(0, whole.size() * 3 / 4)},
      {"a flipped byte in the first entry's data", [&] {
         std::string flipped = whole;
         flipped[200] = static_cast<char>(flipped[200] ^ 0x10);
         return flipped;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("doc.zip", c.bytes);
    const std::string out = dir / "out";
    fs.DeleteFolder(out, true, false);
    ASSERT_NE(fs.CreateFolder(out), 0);
    com::Variant result;
    try {
      result = fs.UnzipFile(zip, out);
    } catch (const com::ComError&) {
      continue;  // not an archive at all: refused as well
    }
    EXPECT_FALSE(result.ToBool());
  }
}

}  // namespace
