// A disk that fills up, as a user meets it: a download whose case cannot be
// written any more ends at once, in error, naming the full disk and the file
// it could not write; every command names a full disk and a file system
// mounted read-only as what they are, never as damage or a permission.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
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
#include "tests/support/command_output.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSite = 20;

using hosttest::Outcome;

Outcome Brivo(const std::vector<std::string>& args) { return hosttest::RunInProcess(args); }

// A whole PDF of one page and about size bytes: its content stream is
// blanks, so the file is kept as a document is.
std::string PdfOfSize(std::size_t size) {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(size) + " >>\nstream\n" + std::string(size, ' ') + "\nendstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::string xref = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const std::string offset = std::to_string(pdf.size());
    xref += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::string start = std::to_string(pdf.size());
  return pdf + xref + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         start + "\n%%EOF\n";
}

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
    const Outcome added = Brivo({"case", "add", "--base", base, "--site", std::to_string(kSite), "--pub", "WO2010123456"});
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

// The disk fills while the first of three cases is in its site's adapter
// and stays full: no further case is handed out (each would meet the same
// disk), the run ends with the one under way and its summary names every
// case and the full disk; the cases not started keep their state for a
// later run.
TEST_F(FullDiskRun, AFullDiskStartsNoFurtherCase) {
  hosttest::ExecInBase(base, "UPDATE Site SET MaxThreads = '1' WHERE ID = " + std::to_string(kSite));
  std::vector<std::string> ids = {id};
  for (const char* number : {"WO2010123457", "WO2010123458"}) {
    const Outcome added = Brivo({"case", "add", "--base", base, "--site", std::to_string(kSite), "--pub", number});
    ASSERT_EQ(added.code, 0) << added.err;
    ids.push_back(added.out.substr(0, added.out.find('\n')));
  }
  hosttest::SiteMoments moments;
  moments.loaded = [](int) { hosttest::FailingDisk::Fill(true); };
  site->At(moments);
  std::vector<std::string> args = {"download", "--base", base};
  args.insert(args.end(), ids.begin(), ids.end());
  const Outcome o = Brivo(args);
  hosttest::FailingDisk::Fill(false);
  EXPECT_EQ(site->Started(), 1);
  site->At({});
  const std::string line = base + "/Data/Brivo.db could not be written: the disk is full";
  EXPECT_EQ(o.code, 1) << o.out << o.err;
  EXPECT_NE(o.err.find(line), std::string::npos) << o.err;
  const std::size_t summary = o.out.find("Summary:\n");
  ASSERT_NE(summary, std::string::npos) << o.out;
  // The run takes its cases in its own order: one of them was under way.
  int failed = 0;
  int notStarted = 0;
  for (const std::string& each : ids) {
    if (o.out.find(each + "  site 20  Error\n    error: " + line, summary) != std::string::npos) ++failed;
    if (o.out.find(each + "  site 20  Not started\n    not started: " + line, summary) != std::string::npos) {
      ++notStarted;
      EXPECT_NE(o.out.find(each), summary) << o.out;
    }
  }
  EXPECT_EQ(failed, 1) << o.out;
  EXPECT_EQ(notStarted, 2) << o.out;
  EXPECT_NE(o.out.find(", as no further case is started after this: " + line), std::string::npos) << o.out;
  for (const char* wrong : {"did not start", "damaged", "did not answer in time"}) {
    EXPECT_EQ(o.out.find(wrong), std::string::npos) << o.out;
    EXPECT_EQ(o.err.find(wrong), std::string::npos) << o.err;
  }
  // The disk stayed full to the end: the first case's state could not be
  // stored at the end either, and the summary says so.
  EXPECT_NE(o.out.find("then run this again\n    its state could not be stored either: brivo cases shows it as "
                       "Downloading, and the next run takes it again"),
            std::string::npos)
      << o.out;
}

// The disk is full before the run hands its case out: the case cannot be
// marked as handed out, and no later write would get past the disk. The
// run ends at once, naming the file and the full disk, instead of waiting
// for a case that will never start (and then for its idle worker); the
// case was not started and keeps its state.
TEST_F(FullDiskRun, ACaseThatCannotBeHandedOutEndsTheRun) {
  hosttest::FailingDisk::Fill(true);
  const Outcome o = Brivo({"download", "--base", base, id});
  hosttest::FailingDisk::Fill(false);
  const std::string line = base + "/Data/Brivo.db could not be written: the disk is full";
  EXPECT_EQ(o.code, 1) << o.out << o.err;
  EXPECT_NE(o.out.find(id + "  site 20  Not started\n    not started: " + line), std::string::npos) << o.out;
  EXPECT_NE(o.err.find(line), std::string::npos) << o.err;
  for (const char* wrong : {"did not answer in time", "did not start"})
    EXPECT_EQ(o.out.find(wrong), std::string::npos) << o.out;
  EXPECT_NE(Stored(base, id).substr(0, 2), "3|");
}

// A base on a file system of its own, a small tmpfs (2 MiB unless told), filled up or mounted
// read-only as a user's disk is: only root may mount one.
class OwnFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root may mount a file system";
    if (mount("tmpfs", disk.path().c_str(), "tmpfs", 0, size.c_str()) != 0)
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
  // Writes until only about free bytes are left.
  void LeaveFree(std::size_t free) const {
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(disk.path().c_str(), &vfs), 0);
    const std::size_t now = static_cast<std::size_t>(vfs.f_bavail) * vfs.f_frsize;
    ASSERT_GT(now, free) << "the base leaves too little room";
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string bytes(now - free, 'x');
    ASSERT_TRUE(filler.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && filler.flush());
  }
  void MountReadOnly() const {
    ASSERT_EQ(mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  }
  hosttest::ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") const {
    return hosttest::RunProgram(scratch.path(), args, input);
  }

  // The mount's options: its size.
  std::string size = "size=2m";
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

// The field's scene of a full disk with several threads: four cases of
// site 80 on three threads, whose documents do not all fit. The first run
// ends in error; whatever it left at a file's name is whole (the document,
// the front page, the page files), and no temporary file is left over. Once
// the disk has room, the next run finishes every case with whole files.
TEST_F(OwnFileSystem, AfterAFullDiskEveryKeptFileIsWhole) {
  testsupport::FixtureServer server;
  std::ifstream page(testsupport::FixturePath("sites/au_po/details.html"), std::ios::binary);
  std::ostringstream details;
  details << page.rdbuf();
  const std::string document = PdfOfSize(300 * 1024);
  // Each application's own page: the fixture's with its number.
  server.OnHandler({.path = "/ols/auspat/applicationDetails.do"}, [&details](const testsupport::RecordedRequest& r) {
    const std::size_t at = r.query.find("applicationNo=");
    const std::string number = at == std::string::npos ? "" : r.query.substr(at + 14, 10);
    std::string page = details.str();
    for (std::size_t from = page.find("2010201234"); from != std::string::npos;
         from = page.find("2010201234", from + number.size()))
      page.replace(from, 10, number);
    return testsupport::Reply::Ok(page);
  });
  for (const char* number : {"2010201234", "2010201235", "2010201236", "2010201237"}) {
    for (const char* kind : {"A1", "B2"}) {
      server.On({.path = std::string("/ols/auspat/pdfSource/AU") + number + kind + ".pdf"},
                testsupport::Reply::Ok(document, "application/pdf"));
    }
  }
  hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'AUPOServer'");
  hosttest::ExecInBase(base, "UPDATE Site SET ItemInterval = '0', PageInterval = '0', MaxThreads = '3' WHERE ID = 80");
  testsupport::FastClock fast;
  testsupport::ScopedClock clock{fast};
  for (const std::size_t freeKiB : {700, 1100, 1500}) {
    SCOPED_TRACE(std::to_string(freeKiB) + " KiB free");
    hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
    for (const auto& folder : fs::directory_iterator(base + "/Cases")) fs::remove_all(folder.path());
    ASSERT_EQ(mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT, "size=2m"), 0) << std::strerror(errno);
    std::vector<std::string> ids;
    for (const char* number : {"2010201234", "2010201235", "2010201236", "2010201237"}) {
      const Outcome added = Brivo({"case", "add", "--base", base, "--site", "80", "--app", number});
      ASSERT_EQ(added.code, 0) << added.err;
      ids.push_back(added.out.substr(0, added.out.find('\n')));
    }
    LeaveFree(freeKiB * 1024);
    const std::vector<std::string> args = {"download", "--base", base, "--items", "basic,doc,front", "--all"};
    const Outcome full = Brivo(args);
    EXPECT_EQ(full.code, 1) << full.out << full.err;
    for (const auto& entry : fs::recursive_directory_iterator(base + "/Cases")) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.ends_with(".pdf") || name.ends_with(".htm")) << entry.path() << " left over";
      if (name.ends_with(".pdf")) {
        EXPECT_NE(testsupport::CommandOutput("qpdf --check '" + entry.path().string() + "'").find("No syntax or stream"),
                  std::string::npos)
            << entry.path();
      }
    }
    fs::remove(disk / "filler");
    ASSERT_EQ(mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT, "size=40m"), 0) << std::strerror(errno);
    const Outcome again = Brivo(args);
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    for (const std::string& id : ids) {
      EXPECT_EQ(hosttest::ValueInBase(base, "SELECT DownloadStatusID || '|' || DocStatusID || '|' || DocFStatusID "
                                            "FROM CaseInfo WHERE ID = '" + id + "'"),
                "8|1|1")
          << id;
      // Both of two one-page documents, and the first page of each.
      for (const char* file : {"Doc.pdf", "DocFrontPage.pdf"}) {
        const std::string kept = base + "/Cases/" + id + "/Download/" + file;
        EXPECT_NE(testsupport::CommandOutput("pdfinfo '" + kept + "'").find("Pages:           2"), std::string::npos)
            << kept;
      }
    }
  }
}

// The runs a user meets on a base that is nearly full: four cases of site
// 80 whose documents do not fit, with the room left more or less than one
// case's state and files take. The first failure for the full disk starts
// no further case; the run still prints its summary, naming every case and
// the full disk, never an engine that did not start, and no case is left
// Downloading once the disk takes the write again (its files gone).
TEST_F(OwnFileSystem, AFullDiskStopsTheRunWithItsSummary) {
  testsupport::FixtureServer server;
  std::ifstream page(testsupport::FixturePath("sites/au_po/details.html"), std::ios::binary);
  std::ostringstream details;
  details << page.rdbuf();
  server.On({.path = "/ols/auspat/applicationDetails.do"}, testsupport::Reply::Ok(details.str()));
  hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'AUPOServer'");
  hosttest::ExecInBase(base, "UPDATE Site SET ItemInterval = '0', PageInterval = '0' WHERE ID = 80");
  const struct {
    std::size_t freeKiB;
    std::size_t documentKiB;
  } rows[] = {{75, 200}, {88, 200}, {96, 200}, {500, 300}};
  testsupport::FastClock fast;
  testsupport::ScopedClock clock{fast};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.freeKiB) + " KiB free, documents of " + std::to_string(row.documentKiB) + " KiB");
    const std::string document = PdfOfSize(row.documentKiB * 1024);
    server.ClearRoutes();
    server.On({.path = "/ols/auspat/applicationDetails.do"}, testsupport::Reply::Ok(details.str()));
    for (const char* kind : {"A1", "B2"}) {
      server.On({.path = std::string("/ols/auspat/pdfSource/AU2010201234") + kind + ".pdf"},
                testsupport::Reply::Ok(document, "application/pdf"));
    }
    hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
    for (const auto& folder : fs::directory_iterator(base + "/Cases")) fs::remove_all(folder.path());
    std::vector<std::string> ids;
    for (const char* number : {"2010201234", "2010201235", "2010201236", "2010201237"}) {
      const Outcome added = Brivo({"case", "add", "--base", base, "--site", "80", "--app", number});
      ASSERT_EQ(added.code, 0) << added.err;
      ids.push_back(added.out.substr(0, added.out.find('\n')));
    }
    LeaveFree(row.freeKiB * 1024);
    std::vector<std::string> args = {"download", "--base", base, "--items", "basic,doc"};
    args.insert(args.end(), ids.begin(), ids.end());
    const Outcome o = Brivo(args);
    fs::remove(disk / "filler");
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("Downloading 4 cases"), std::string::npos) << o.out;
    const std::size_t summary = o.out.find("Summary:\n");
    ASSERT_NE(summary, std::string::npos) << o.out << o.err;
    for (const std::string& id : ids) EXPECT_NE(o.out.find(id + "  site 80  ", summary), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("disk is full", summary), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("disk is full"), std::string::npos) << o.err;
    for (const char* wrong : {"did not start", "damaged"}) {
      EXPECT_EQ(o.out.find(wrong), std::string::npos) << o.out;
      EXPECT_EQ(o.err.find(wrong), std::string::npos) << o.err;
    }
    // At most the case under way met the full disk; the others were not
    // started and keep a state a later run takes; none is left Downloading.
    int failed = 0;
    for (const std::string& id : ids) {
      const std::string state = hosttest::ValueInBase(base, "SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'");
      EXPECT_NE(state, "2") << id;
      if (state == "3") {
        ++failed;
      } else {
        EXPECT_NE(o.out.find(id + "  site 80  Not started\n    not started: ", summary), std::string::npos) << o.out;
      }
    }
    EXPECT_LE(failed, 1) << o.out;
  }
}

// Two cases of site 80 on one thread, whose page documents fit on the disk
// but whose merged document does not: the first ends in error naming the
// full disk and the merged file, as a page that did not fit would; no
// further case is started, and the one not started keeps the state it had
// before the run (Waiting, or Error from an earlier run) for a later run.
TEST_F(OwnFileSystem, AMergedDocumentThatDoesNotFitStopsTheRun) {
  testsupport::FixtureServer server;
  std::ifstream page(testsupport::FixturePath("sites/au_po/details.html"), std::ios::binary);
  std::ostringstream details;
  details << page.rdbuf();
  const std::string document = PdfOfSize(300 * 1024);
  server.On({.path = "/ols/auspat/applicationDetails.do"}, testsupport::Reply::Ok(details.str()));
  for (const char* kind : {"A1", "B2"}) {
    server.On({.path = std::string("/ols/auspat/pdfSource/AU2010201234") + kind + ".pdf"},
              testsupport::Reply::Ok(document, "application/pdf"));
  }
  hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'AUPOServer'");
  hosttest::ExecInBase(base, "UPDATE Site SET ItemInterval = '0', PageInterval = '0', MaxThreads = '1' WHERE ID = 80");
  testsupport::FastClock fast;
  testsupport::ScopedClock clock{fast};
  const struct {
    const char* name;
    const char* earlier;  // the second case's state before the run
  } rows[] = {{"waiting", "0"}, {"in error", "3"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(disk / "filler");
    hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
    for (const auto& folder : fs::directory_iterator(base + "/Cases")) fs::remove_all(folder.path());
    std::vector<std::string> ids;
    for (const char* number : {"2010201234", "2010201235"}) {
      const Outcome added = Brivo({"case", "add", "--base", base, "--site", "80", "--app", number});
      ASSERT_EQ(added.code, 0) << added.err;
      ids.push_back(added.out.substr(0, added.out.find('\n')));
    }
    hosttest::ExecInBase(base, std::string("UPDATE CaseInfo SET DownloadStatusID = '") + row.earlier +
                                   "' WHERE ID = '" + ids[1] + "'");
    LeaveFree(900 * 1024);
    const Outcome o = Brivo({"download", "--base", base, "--items", "basic,doc", ids[0], ids[1]});
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    const std::size_t summary = o.out.find("Summary:\n");
    ASSERT_NE(summary, std::string::npos) << o.out << o.err;
    EXPECT_NE(o.out.find(ids[0] + "  site 80  Error", summary), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("The disk is full: " + base + "/Cases/" + ids[0]), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("Doc.pdf could not be written"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(ids[1] + "  site 80  Not started\n    not started: The disk is full: ", summary),
              std::string::npos)
        << o.out;
    EXPECT_EQ(hosttest::ValueInBase(base, "SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + ids[1] + "'"),
              row.earlier);
    for (const char* wrong : {"did not start", "damaged"}) EXPECT_EQ(o.out.find(wrong), std::string::npos) << o.out;
  }
}


// The SIPO case (site 1) on a 4 MiB tmpfs, as users meet it.
class SipoOnSmallDisk : public OwnFileSystem {
 protected:
  SipoOnSmallDisk() { size = "size=4m"; }
  void SetUp() override {
    OwnFileSystem::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + server.Url("") +
                                   "' WHERE NameE IN ('SIPOSearchServer', 'SIPOLawStatusServer', 'SIPOImageServer')");
    hosttest::ExecInBase(base, "UPDATE Site SET ItemInterval = '0', PageInterval = '0' WHERE ID = 1");
    Serve("GET", "/sipo/zljs/hyjs-yx-new.jsp", "invention.html", "text/html");
    Serve("POST", "/sipo/zljs/FlztResult.jsp", "law_status.html", "text/html");
    const std::string pages = "/fm/2009/20090916/200910123456.7/";
    Serve("GET", pages + "000001.tif", "front_000001.tif", "image/tiff");
    Serve("GET", pages + "000002.tif", "front_000002.tif", "image/tiff");
    Serve("GET", kDocument, "grant.pdf", "application/pdf");
  }
  void Serve(const std::string& method, const std::string& path, const std::string& file, const std::string& type) {
    std::ifstream in(testsupport::FixturePath("sites/sipo/" + file), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    server.On({.method = method, .path = path}, testsupport::Reply::Ok(bytes.str(), type));
  }
  // A fresh case of the SIPO fixture, alone in the base.
  std::string FreshCase() {
    hosttest::ExecInBase(base, "DELETE FROM CaseInfo");
    for (const auto& folder : fs::directory_iterator(base + "/Cases")) fs::remove_all(folder.path());
    const Outcome added = Brivo({"case", "add", "--base", base, "--site", "1", "--app", "CN200910123456.7"});
    EXPECT_EQ(added.code, 0) << added.err;
    return added.out.substr(0, added.out.find('\n'));
  }

  static constexpr const char* kDocument = "/fm/2011/20110105/200910123456.7/101234567B.PDF";
  testsupport::FixtureServer server;
};

// The disk fills during the run, a little room left at its start: the run
// ends in error on the full disk, and once it let go of the room its own
// writes held, a fresh session stores the case's state: it is not left
// Downloading, and the summary claims nothing of the kind.
TEST_F(SipoOnSmallDisk, AFreshSessionStoresTheStateTheRunCouldNot) {
  for (const std::size_t freeKiB : {80, 88, 96}) {
    SCOPED_TRACE(std::to_string(freeKiB) + " KiB free");
    const std::string sipo = FreshCase();
    LeaveFree(freeKiB * 1024);
    const hosttest::ProgramResult o = Run({"download", sipo, "--base", base});
    fs::remove(disk / "filler");
    EXPECT_EQ(o.exitCode, 1) << o.out << o.err;
    const std::size_t summary = o.out.find("Summary:\n");
    ASSERT_NE(summary, std::string::npos) << o.out << o.err;
    EXPECT_NE(o.out.find(sipo + "  site 1  Error\n    error: " + base + "/Data/Brivo.db could not be written: the disk is full",
                         summary),
              std::string::npos)
        << o.out;
    EXPECT_EQ(o.out.find("could not be stored either"), std::string::npos) << o.out;
    const std::string stored = Stored(base, sipo);
    EXPECT_EQ(stored.substr(0, 2), "3|") << stored;
    EXPECT_NE(stored.find("the disk is full"), std::string::npos) << stored;
  }
}

// The disk takes no write from the document on, not even a fresh
// session's one row at the end: the case keeps the state the run left it
// in, and the summary names the state brivo cases shows for it, in the
// run's language.
TEST_F(SipoOnSmallDisk, ACaseNoWriteReachesStaysAsCasesShowsIt) {
  hosttest::FailingDisk failing;
  server.OnHandler({.path = kDocument}, [](const testsupport::RecordedRequest&) {
    hosttest::FailingDisk::Fill(true);
    std::ifstream in(testsupport::FixturePath("sites/sipo/grant.pdf"), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return testsupport::Reply::Ok(bytes.str(), "application/pdf");
  });
  const struct {
    const char* lang;
    std::string said;   // the summary's words before the state
    std::string after;  // and after it
    std::string shown;  // the state
  } rows[] = {
      {"en-US", "its state could not be stored either: brivo cases shows it as ", ", and", "Downloading"},
      {"zh-CN", "其状态也无法保存：brivo cases 将其显示为“", "”", "下载中"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.lang);
    const std::string sipo = FreshCase();
    const Outcome o = Brivo({"--lang", row.lang, "download", sipo, "--base", base});
    hosttest::FailingDisk::Fill(false);
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    const std::size_t at = o.out.find(row.said);
    ASSERT_NE(at, std::string::npos) << o.out;
    const std::size_t from = at + row.said.size();
    EXPECT_EQ(o.out.substr(from, o.out.find(row.after, from) - from), row.shown) << o.out;
    const Outcome listed = Brivo({"--lang", row.lang, "cases", "--base", base});
    ASSERT_EQ(listed.code, 0) << listed.err;
    const std::size_t line = listed.out.find(sipo);
    ASSERT_NE(line, std::string::npos) << listed.out;
    EXPECT_TRUE(listed.out.substr(line, listed.out.find('\n', line) - line).ends_with(" " + row.shown)) << listed.out;
  }
}

}  // namespace
