// A write cut by a kill leaves the temporary it wrote beside its target.
// Such a name is told apart from every file a case keeps, and a folder's
// leftovers go while its kept files, links and folders stay.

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

TEST(BesideNames, TheWritersOwnNamesAreToldApartFromKeptFiles) {
  testsupport::TempDir dir;
  for (const std::string& target : {dir / "Doc.pdf", dir / "AbstractPic.jpg", dir / std::string(250, 'n')}) {
    const std::string name = LeftBy(target);
    EXPECT_TRUE(plat::IsBesideName(name)) << name;
  }
  for (const char* kept : {"Doc.pdf", "DocFrontPage.pdf", "AbstractPic.jpg", "Thumbnail.jpg", "000001.tif",
                           "Claims.xml", "Case.htm", "AbstractPic.jpg.tmp", "Doc.pdf.abcdefg", "Doc.pdf.ABCDEFGH",
                           "Doc.pdf.abcdefghi", ".abcdefgh", ".beside-abc", "Doc.pdf.abcd-fgh"}) {
    EXPECT_FALSE(plat::IsBesideName(kept)) << kept;
  }
}

TEST(BesideNames, LeftoversGoAndKeptFilesStay) {
  testsupport::TempDir dir;
  const std::string down = dir / "Download";
  dir.Write("Download/Doc.pdf", "kept");
  dir.Write("Download/Pages/000001.pdf", "kept");
  dir.Write("Download/Doc.pdf.k3j9x0aa", "cut");
  dir.Write("Download/Pages/000002.pdf.zz99yy00", "cut");
  dir.Write("Download/.beside-0a1b2c3d", "cut");
  // Not the writer's: a link of such a name (to a file of the user's) and a folder.
  const std::string users = dir.Write("users/own.pdf", "the user's");
  fs::create_symlink(users, down + "/Doc.pdf.linkname");
  fs::create_directory(down + "/Pages.abcdefgh");
  plat::RemoveBesideLeftovers(dir / "Download");
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(down))
    left.push_back(entry.path().lexically_relative(down).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Doc.pdf", "Doc.pdf.linkname", "Pages", "Pages.abcdefgh", "Pages/000001.pdf"}));
  EXPECT_EQ(testsupport::ReadFileBytes(users), "the user's");
  // A folder that is not there is nothing to do.
  plat::RemoveBesideLeftovers(dir / "none");
}

}  // namespace
