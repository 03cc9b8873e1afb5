// A disk that fills up, as a user meets it: a download whose case cannot be
// written any more ends at once, in error, naming the full disk and the file
// it could not write; every command names a full disk and a file system
// mounted read-only as what they are, never as damage or a permission.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/host/base_sql.h"
#include "tests/host/failing_disk.h"
#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSite = 20;

using hosttest::Outcome;

Outcome Brivo(const std::vector<std::string>& args) { return hosttest::RunInProcess(args); }

// The case's own row of the base: its state and error text.
std::string Stored(const std::string& base, const std::string& id) {
  return hosttest::ValueInBase(base, "SELECT DownloadStatusID || '|' || IFNULL(ErrInfo, '') FROM CaseInfo WHERE ID = '" +
                                         id + "'");
}

class FullDiskRun : public ::testing::Test {
 protected:
  void SetUp() override {
    site.emplace(kSite);
    brivo::host::InitBaseDirectory(base);
    hosttest::ExecInBase(base, "UPDATE Site SET ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
    const Outcome added = Brivo({"case", "add", "--base", base, "--site", std::to_string(kSite), "--pub", "WO1"});
    ASSERT_EQ(added.code, 0) << added.err;
    id = added.out.substr(0, added.out.find('\n'));
  }
  void TearDown() override { hosttest::FailingDisk::Fill(false); }

  std::optional<hosttest::HookedSite> site;
  hosttest::FailingDisk disk;
  testsupport::TempDir work;
  std::string base = work / "base";
  std::string id;
};

// The disk fills while the case is in its site's adapter: neither the
// case's final save nor the controller's record of its failure can be
// written. The run ends with the case (no wait for a worker that has none),
// says why, and stores the case in error once the disk has room again.
TEST_F(FullDiskRun, ACaseThatCannotBeSavedEndsTheRun) {
  const struct {
    const char* name;
    bool roomAtTheEnd;  // space freed once the case's worker let go
  } cases[] = {
      {"room again", true},
      {"still full", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hosttest::ExecInBase(base, "UPDATE CaseInfo SET DownloadStatusID = '0' WHERE ID = '" + id + "'");
    const bool roomAtTheEnd = c.roomAtTheEnd;
    hosttest::SiteMoments moments;
    moments.loaded = [](int) { hosttest::FailingDisk::Fill(true); };
    moments.after = [roomAtTheEnd](int) {
      if (roomAtTheEnd) hosttest::FailingDisk::Fill(false);
    };
    site->At(moments);
    const Outcome o = Brivo({"download", "--base", base, id});
    hosttest::FailingDisk::Fill(false);
    site->At({});
    const std::string line = base + "/Data/Brivo.db could not be written: the disk is full";
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    EXPECT_NE(o.err.find(line), std::string::npos) << o.err;
    EXPECT_NE(o.out.find(id + "  site 20  Error"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("error: " + line), std::string::npos) << o.out;
    for (const char* wrong : {"damaged", "permission", "did not start", "did not answer in time"}) {
      EXPECT_EQ(o.out.find(wrong), std::string::npos) << o.out;
      EXPECT_EQ(o.err.find(wrong), std::string::npos) << o.err;
    }
    // Stored once it can be: in error, with the line.
    if (c.roomAtTheEnd && o.err.find(line) != std::string::npos) {
      const std::string said = o.err.substr(o.err.find(line));
      EXPECT_EQ(Stored(base, id), "3|" + said.substr(0, said.find('\n')));
    }
  }
}

// The disk is full before the run hands its case out: the case cannot be
// marked as handed out, and no later write would get past the disk. The
// run ends at once, naming the file and the full disk, instead of waiting
// for a case that will never start (and then for its idle worker).
TEST_F(FullDiskRun, ACaseThatCannotBeHandedOutEndsTheRun) {
  hosttest::FailingDisk::Fill(true);
  const Outcome o = Brivo({"download", "--base", base, id});
  hosttest::FailingDisk::Fill(false);
  EXPECT_EQ(o.code, 1) << o.out << o.err;
  EXPECT_NE(o.out.find(id + "  site 20  Error"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("error: " + base + "/Data/Brivo.db could not be written: the disk is full"), std::string::npos)
      << o.out;
  EXPECT_EQ(o.out.find("did not answer in time"), std::string::npos) << o.out;
}

// A base on a file system of its own, a 2 MiB tmpfs, filled up or mounted
// read-only as a user's disk is: only root may mount one.
class OwnFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root may mount a file system";
    if (mount("tmpfs", disk.path().c_str(), "tmpfs", 0, "size=2m") != 0)
      GTEST_SKIP() << "no tmpfs may be mounted here: " << std::strerror(errno);
    mounted = true;
    brivo::host::InitBaseDirectory(base);
    const Outcome added = Brivo({"case", "add", "--base", base, "--site", "1", "--app", "CN201010123456.7"});
    ASSERT_EQ(added.code, 0) << added.err;
    id = added.out.substr(0, added.out.find('\n'));
  }
  void TearDown() override {
    if (mounted) umount2(disk.path().c_str(), MNT_DETACH);
  }
  // Writes until no byte more fits.
  void FillUp() const {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(64 * 1024, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  void MountReadOnly() const {
    ASSERT_EQ(mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  }
  hosttest::ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") const {
    return hosttest::RunProgram(scratch.path(), args, input);
  }

  testsupport::TempDir disk, scratch;
  std::string base = disk / "base";
  std::string id;
  bool mounted = false;
};

// What each command says on a disk with no room left and on a file system
// mounted read-only: the file it could not write and the file system, with
// the fix that works. A command that only reads still shows what it shows.
TEST_F(OwnFileSystem, AFullOrReadOnlyFileSystemIsNamedAsSuch) {
  const std::string full = "could not be written: the disk is full (the file system mounted at " + disk.path() + ")";
  const std::string readOnly = "could not be written: the file system mounted at " + disk.path() + " is mounted read-only";
  const struct {
    std::vector<std::string> args;
    std::string input;
    bool writesAnyway;  // writes even when there is nothing to change
  } writers[] = {
      {{"case", "add", "--base", base, "--site", "1", "--app", "CN201010123457.7"}, "", true},
      {{"setting", "set", "ZipEntryBound", "1000", "--base", base}, "", true},
      {{"download", id, "--base", base}, "", true},
      // A whole base leaves init nothing to write but its reading.
      {{"init", base}, "", false},
      {{"config", "set-password", "--base", base}, "secret\nsecret\n", true},
  };
  const struct {
    std::vector<std::string> args;
    std::string shown;
  } readers[] = {
      {{"cases", "--base", base}, id},
      {{"setting", "show", "ZipEntryBound", "--base", base}, "67108864"},
      {{"site", "show", "11", "--base", base}, "https://ops.epo.org/3.2/rest-services/"},
  };
  for (const bool isFull : {true, false}) {
    SCOPED_TRACE(isFull ? "full" : "read-only");
    if (isFull) {
      FillUp();
    } else {
      fs::remove(disk / "filler");
      MountReadOnly();
    }
    for (const auto& reader : readers) {
      SCOPED_TRACE(reader.args[0] + " " + reader.args[1]);
      const hosttest::ProgramResult o = Run(reader.args);
      EXPECT_EQ(o.exitCode, 0) << o.err;
      EXPECT_NE(o.out.find(reader.shown), std::string::npos) << o.out;
    }
    for (const auto& writer : writers) {
      SCOPED_TRACE(writer.args[0] + " " + writer.args[1]);
      const hosttest::ProgramResult o = Run(writer.args, writer.input);
      if (!isFull && !writer.writesAnyway) {
        EXPECT_EQ(o.exitCode, 0) << o.err;
        continue;
      }
      EXPECT_EQ(o.exitCode, 1) << o.out << o.err;
      EXPECT_NE(o.err.find(base + "/"), std::string::npos) << o.err;
      EXPECT_NE(o.err.find(isFull ? full : readOnly), std::string::npos) << o.err;
      for (const char* wrong : {"damaged", "permission", "delete it", "did not start"})
        EXPECT_EQ(o.err.find(wrong), std::string::npos) << o.err;
    }
  }
}

// The way a disk fills in the field: the documents a site sends do not fit.
// The case ends in error naming the full disk and the file, and the run
// ends with it.
TEST_F(OwnFileSystem, DocumentsThatDoNotFitNameTheFullDisk) {
  testsupport::FixtureServer server;
  std::ifstream page(testsupport::FixturePath("sites/au_po/details.html"), std::ios::binary);
  std::ostringstream details;
  details << page.rdbuf();
  server.On({.path = "/ols/auspat/applicationDetails.do"}, testsupport::Reply::Ok(details.str()));
  // Larger than the whole file system.
  const std::string document = "%PDF-1.4\n" + std::string(3 * 1024 * 1024, '%');
  for (const char* kind : {"A1", "B2"}) {
    server.On({.path = std::string("/ols/auspat/pdfSource/AU2010201234") + kind + ".pdf"},
              testsupport::Reply::Ok(document, "application/pdf"));
  }
  hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'AUPOServer'");
  const Outcome added = Brivo({"case", "add", "--base", base, "--site", "80", "--app", "2010201234"});
  ASSERT_EQ(added.code, 0) << added.err;
  const std::string au = added.out.substr(0, added.out.find('\n'));
  const hosttest::ProgramResult o = Run({"download", au, "--base", base, "--items", "basic,doc"});
  EXPECT_EQ(o.exitCode, 1) << o.out << o.err;
  EXPECT_NE(o.out.find(au + "  site 80  Error"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("The disk is full: " + base + "/Cases/"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("did not answer in time"), std::string::npos) << o.out;
}

}  // namespace
