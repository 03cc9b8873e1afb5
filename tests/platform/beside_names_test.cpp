// A write cut by a kill leaves the temporary it wrote beside its target.
// Such a name carries the system's own marker and is told apart from every
// name a user or a case gives a file; the sweep removes only files of that
// name standing in the folders it is given, and every other file, link and
// folder stays as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fd/beside_names.h"
#include "platform/fd/file_beside.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The name a write to target leaves when it is cut before its move.
std::string LeftBy(const std::string& target) {
  plat::FileBeside cut(target, 0644);
  cut.Add("cut");
  return fs::path(cut.path()).filename().string();
}

// Every file below folder, relative to it, with its bytes.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string line = entry.path().lexically_relative(folder).string();
    if (entry.is_regular_file() && !entry.is_symlink()) line += "=" + testsupport::ReadFileBytes(entry.path());
    left.push_back(line);
  }
  std::sort(left.begin(), left.end());
  return left;
}

TEST(BesideNames, TheWritersOwnNamesAreToldApartFromEveryOtherName) {
  testsupport::TempDir dir;
  for (const std::string& target : {dir / "Doc.pdf", dir / "AbstractPic.jpg", dir / std::string(250, 'n')}) {
    const std::string name = LeftBy(target);
    EXPECT_TRUE(plat::IsBesideName(name)) << name;
    EXPECT_TRUE(name.find(plat::kBesideMarker) != std::string::npos) << name;
  }
  EXPECT_EQ(plat::BesideName("Doc.pdf", "k3j9x0aa"), ".Doc.pdf.brivo-tmp-k3j9x0aa");
  EXPECT_EQ(plat::BesideName(std::string(250, 'n'), "k3j9x0aa"), ".brivo-tmp-k3j9x0aa");
  for (const char* other :
       {// A case's own files.
        "Doc.pdf", "DocFrontPage.pdf", "AbstractPic.jpg", "Thumbnail.jpg", "000001.tif", "Claims.xml", "Case.htm",
        // Copies and notes a user keeps beside them: a dot and eight letters or digits.
        "Doc.pdf.original", "Doc.pdf.20240131", "notes.20240131", "review.document", "claims.document",
        // The forms the writer gave before, now a user's as any other.
        "Doc.pdf.k3j9x0aa", ".beside-0a1b2c3d",
        // Near the writer's form, but not it.
        ".brivo-tmp-abcdefg", ".brivo-tmp-abcdefghi", ".brivo-tmp-ABCDEFGH", ".brivo-tmp-abcd-fgh",
        "Doc.pdf.brivo-tmp-k3j9x0aa", "..brivo-tmp-k3j9x0aa", ".Doc.pdf.brivo-tmp-k3j9x0aa.pdf",
        ".Doc.pdf-brivo-tmp-k3j9x0aa", "brivo-tmp-k3j9x0aa"}) {
    EXPECT_FALSE(plat::IsBesideName(other)) << other;
  }
}

// A user's copies and notes beside a case's files, one leftover of the
// writer's beside a kept file in each folder the writer keeps files in, and
// the writer's form in a folder it does not: only those it writes go.
TEST(BesideNames, OnlyTheWritersLeftoversInItsFoldersGo) {
  testsupport::TempDir dir;
  const std::string down = dir / "Download";
  const std::vector<std::string> users = {"Download/Doc.pdf.original", "Download/Doc.pdf.20240131",
                                          "notes.20240131",            "review.document",
                                          "MyNotes/claims.document",   "Download/Doc.pdf.k3j9x0aa",
                                          "Download/.beside-0a1b2c3d", "MyNotes/.Doc.pdf.brivo-tmp-0a1b2c3d",
                                          "Download/Mine/.brivo-tmp-0a1b2c3d"};
  for (const std::string& name : users) dir.Write(name, "the user's " + name);
  dir.Write("Download/Doc.pdf", "kept");
  dir.Write("Download/Pages/000001.pdf", "kept");
  const std::vector<std::string> before = Listing(dir.path());
  dir.Write("Download/" + LeftBy(down + "/Doc.pdf"), "cut");
  dir.Write("Download/Pages/" + LeftBy(down + "/Pages/000002.pdf"), "cut");
  dir.Write("Download/" + LeftBy(down + "/" + std::string(250, 'n')), "cut");
  dir.Write(LeftBy(dir / "Doc.pdf"), "cut");
  // Not the writer's: a link of its form (to a file of the user's) and a folder.
  fs::create_symlink(dir / "notes.20240131", down + "/.Thumbnail.jpg.brivo-tmp-linkname");
  fs::create_directory(down + "/.Pages.brivo-tmp-abcdefgh");
  plat::RemoveBesideLeftovers({dir.path(), down, down + "/Pages"});
  std::vector<std::string> expected = before;
  expected.push_back("Download/.Pages.brivo-tmp-abcdefgh");
  expected.push_back("Download/.Thumbnail.jpg.brivo-tmp-linkname");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(dir.path()), expected);
  // A folder that is not there is nothing to do.
  plat::RemoveBesideLeftovers({dir / "none"});
}

}  // namespace
