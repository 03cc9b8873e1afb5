// The desktop helpers' own files: each is made new and renamed into place,
// and nothing another program put at a name they use (a link, a FIFO) is
// written through, read through or made where it points.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/desktop/registry_store.h"
#include "common/desktop/registry_xdg.h"
#include "tests/desktop/temp_home.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCurrentUser = 0x80000001u;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file outside the helpers' folders that no link may let them change.
struct OutsideFile {
  explicit OutsideFile(const desktoptest::TempHome& home, mode_t mode = 0444)
      : path(home.dir().Write("outside/kept", "kept")), mode(mode) {
    ::chmod(path.c_str(), mode);
  }
  void ExpectUntouched() const {
    EXPECT_EQ(testsupport::ReadFileBytes(path), "kept");
    EXPECT_EQ(ModeOf(path), mode);
  }
  std::string path;
  mode_t mode;
};

korm::XdgAssociation Association() {
  korm::XdgAssociation a;
  a.exePath = "/opt/brivo/viewer";
  a.className = "Brivo.Case";
  a.description = "Brivo case";
  a.extension = "bcase";
  return a;
}

TEST(DesktopFileLinks, AssociationFilesAreMadeNewAndNoLinkIsFollowed) {
  desktoptest::TempHome home;
  const OutsideFile outside(home);
  const std::string entry = home.dir() / "data/applications/Brivo.Case.desktop";
  const std::string package = home.dir() / "data/mime/packages/Brivo.Case.xml";
  // Links at the names a writer of this process once took for its
  // temporary files, and at the files themselves.
  for (const std::string& file : {entry, package}) {
    fs::create_directories(fs::path(file).parent_path());
    fs::create_symlink(outside.path, file + ".tmp" + std::to_string(::getpid()));
    fs::create_symlink(outside.path, file);
  }
  EXPECT_TRUE(korm::WriteXdgAssociation(Association()));
  outside.ExpectUntouched();
  for (const std::string& file : {entry, package}) {
    EXPECT_FALSE(fs::is_symlink(file)) << file;
    EXPECT_EQ(ModeOf(file), 0644u) << file;
  }
  EXPECT_NE(testsupport::ReadFileBytes(entry).find("Exec=\"/opt/brivo/viewer\" %f"), std::string::npos);
  // No temporary file is left beside them.
  for (const auto& item : fs::directory_iterator(fs::path(entry).parent_path())) {
    const std::string name = item.path().filename().string();
    EXPECT_TRUE(name == "Brivo.Case.desktop" || name == "Brivo.Case.desktop.tmp" + std::to_string(::getpid()))
        << name;
  }
}

TEST(DesktopFileLinks, OnlyARegularMimeappsListIsReadAndReplaced) {
  enum class AtTheList { kNothing, kOwnPrivateFile, kLinkToPrivateFile, kFifo };
  for (const AtTheList at : {AtTheList::kNothing, AtTheList::kOwnPrivateFile, AtTheList::kLinkToPrivateFile,
                             AtTheList::kFifo}) {
    SCOPED_TRACE(static_cast<int>(at));
    desktoptest::TempHome home;
    const OutsideFile outside(home, 0600);
    const std::string list = home.dir() / "config/mimeapps.list";
    fs::create_directories(fs::path(list).parent_path());
    switch (at) {
      case AtTheList::kNothing: break;
      case AtTheList::kOwnPrivateFile:
        home.dir().Write("config/mimeapps.list", "[Default Applications]\ntext/x-own=own.desktop\n");
        ::chmod(list.c_str(), 0600);
        break;
      case AtTheList::kLinkToPrivateFile: fs::create_symlink(outside.path, list); break;
      case AtTheList::kFifo: ASSERT_EQ(::mkfifo(list.c_str(), 0644), 0); break;
    }
    const bool regular = at == AtTheList::kNothing || at == AtTheList::kOwnPrivateFile;
    EXPECT_EQ(korm::WriteXdgAssociation(Association()), regular);
    outside.ExpectUntouched();
    if (regular) {
      const std::string text = testsupport::ReadFileBytes(list);
      EXPECT_NE(text.find("application/x-brivo.case=Brivo.Case.desktop\n"), std::string::npos) << text;
      EXPECT_EQ(text.find("text/x-own") != std::string::npos, at == AtTheList::kOwnPrivateFile) << text;
      EXPECT_EQ(ModeOf(list), at == AtTheList::kOwnPrivateFile ? 0600u : 0644u);
    } else {
      // What stands there stays as it was.
      EXPECT_EQ(fs::is_symlink(list), at == AtTheList::kLinkToPrivateFile);
      EXPECT_EQ(fs::is_fifo(fs::symlink_status(list)), at == AtTheList::kFifo);
    }
  }
}

TEST(DesktopFileLinks, TheRegistryStoreTakesNoLinkForItsLockOrItsFile) {
  enum class Planted { kDanglingLinkAtLock, kLinkToFileAtLock, kFifoAtLock, kLinkAtStore };
  for (const Planted planted :
       {Planted::kDanglingLinkAtLock, Planted::kLinkToFileAtLock, Planted::kFifoAtLock, Planted::kLinkAtStore}) {
    SCOPED_TRACE(static_cast<int>(planted));
    desktoptest::TempHome home;
    const OutsideFile outside(home, 0644);
    const std::string store = home.dir() / "config/korm/registry.json";
    const std::string nowhere = home.dir() / "outside/made-by-the-lock";
    fs::create_directories(fs::path(store).parent_path());
    switch (planted) {
      case Planted::kDanglingLinkAtLock: fs::create_symlink(nowhere, store + ".lock"); break;
      case Planted::kLinkToFileAtLock: fs::create_symlink(outside.path, store + ".lock"); break;
      case Planted::kFifoAtLock: ASSERT_EQ(::mkfifo((store + ".lock").c_str(), 0600), 0); break;
      case Planted::kLinkAtStore: fs::create_symlink(outside.path, store); break;
    }
    korm::RegistryStore registry(store);
    EXPECT_FALSE(registry.CreateKey(kCurrentUser, "Software\\Brivo"));
    EXPECT_FALSE(registry.KeyExists(kCurrentUser, "Software\\Brivo"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
    outside.ExpectUntouched();
    EXPECT_EQ(fs::is_symlink(store), planted == Planted::kLinkAtStore);
  }
  // A regular lock file is taken as before.
  desktoptest::TempHome home;
  korm::RegistryStore registry(home.dir() / "config/korm/registry.json");
  EXPECT_TRUE(registry.CreateKey(kCurrentUser, "Software\\Brivo"));
  EXPECT_TRUE(registry.KeyExists(kCurrentUser, "Software\\Brivo"));
}

}  // namespace
