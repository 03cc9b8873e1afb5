// brivo under a limit a user's session puts on it, as it fails in the
// field: a file size limit (ulimit -f) fails the write that passes it,
// never the run, which ends with its summary and leaves no temporary
// behind. A write's temporary that a killed run left is never shown as a
// file of the case, and goes when the case starts again.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/base_directory.h"
#include "platform/fd/beside_names.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using hosttest::Outcome;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A whole PDF of one page and about size bytes.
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

// brivo run as its own process, with what the child sets on itself before
// it starts (a limit). A run that does not end within the bound is killed,
// and its code is then -1; one ended by a signal has 128 and its number.
hosttest::ProgramResult RunUnder(const std::string& scratch, const std::vector<std::string>& args,
                                 const std::function<void()>& limit) {
  const std::string out = scratch + "/stdout.txt", err = scratch + "/stderr.txt";
  hosttest::BrivoArgv raw(args);
  const int inFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = fork();
  if (pid == 0) {
    if (dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(126);
    limit();
    execve(raw[0], raw.data(), environ);
    _exit(127);
  }
  for (const int fd : {inFd, outFd, errFd}) close(fd);
  hosttest::ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 128 + WTERMSIG(status);
  }
  result.out = testsupport::ReadFileBytes(out);
  result.err = testsupport::ReadFileBytes(err);
  return result;
}

// A base with one case of site 80, whose documents the fixture server sends.
class LimitedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    std::ifstream page(testsupport::FixturePath("sites/au_po/details.html"), std::ios::binary);
    std::ostringstream details;
    details << page.rdbuf();
    server.On({.path = "/ols/auspat/applicationDetails.do"}, testsupport::Reply::Ok(details.str()));
    hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'AUPOServer'");
    hosttest::ExecInBase(base, "UPDATE Site SET ItemInterval = '0', PageInterval = '0' WHERE ID = 80");
    const Outcome added = hosttest::RunInProcess({"case", "add", "--base", base, "--site", "80", "--app", "2010201234"});
    ASSERT_EQ(added.code, 0) << added.err;
    id = added.out.substr(0, added.out.find('\n'));
  }
  void ServeDocuments(const std::string& document) {
    for (const char* kind : {"A1", "B2"}) {
      server.On({.path = std::string("/ols/auspat/pdfSource/AU2010201234") + kind + ".pdf"},
                testsupport::Reply::Ok(document, "application/pdf"));
    }
  }
  // The files below the case's folder.
  std::vector<std::string> CaseFiles() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(base + "/Cases", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_regular_file()) files.push_back(it->path().string());
    }
    return files;
  }
  std::string Stored() const {
    return hosttest::ValueInBase(base, "SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'");
  }

  testsupport::FixtureServer server;
  testsupport::TempDir work, scratch;
  std::string base = work / "base";
  std::string id;
};

// (ulimit -f N; brivo download ID) with documents larger than the limit:
// the write that passes it fails (no signal ends the run), the case ends
// in error naming the limit and the file, the summary follows, and no cut
// temporary is left.
TEST_F(LimitedRun, AFileSizeLimitFailsTheWriteNotTheRun) {
  constexpr rlim_t kLimit = 1024 * 1024;
  ServeDocuments(PdfOfSize(2 * kLimit));
  const hosttest::ProgramResult o = RunUnder(
      scratch.path(), {"download", id, "--base", base, "--items", "basic,doc"}, [] {
        const rlimit limit{kLimit, kLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      });
  EXPECT_EQ(o.exitCode, 1) << o.out << o.err;
  const std::size_t summary = o.out.find("Summary:\n");
  ASSERT_NE(summary, std::string::npos) << o.out << o.err;
  EXPECT_NE(o.out.find(id + "  site 80  Error", summary), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("could not be written: it would pass the file size limit this run was started under"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(Stored(), "3");
  for (const std::string& file : CaseFiles()) {
    EXPECT_FALSE(plat::IsBesideName(fs::path(file).filename().string())) << file << " left over";
    EXPECT_LT(fs::file_size(file), kLimit) << file;
  }
}

// (ulimit -f 16; brivo ...): SQLite's shared-memory file beside a database
// (-shm) grows past the limit when the database is first read, and the
// read fails with an I/O error. The command names the limit and the file,
// says the file is as it was, and advises deleting nothing; once the
// limit is lifted the same command runs on the same files.
TEST_F(LimitedRun, AFileSizeLimitOnADatabasesSideFileIsNoDamage) {
  constexpr rlim_t kLimit = 16384;
  const std::vector<std::string> databases = {base + "/Resources/Brivo.dll", base + "/Data/Brivo.db"};
  std::vector<std::string> before;
  for (const std::string& file : databases) before.push_back(testsupport::ReadFileBytes(file));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"cases", "--base", base}, {"download", id, "--base", base, "--items", "basic"}}) {
    const hosttest::ProgramResult o = RunUnder(scratch.path(), args, [] {
      const rlimit limit{kLimit, kLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(o.exitCode, 1) << args[0] << "\n" << o.out << o.err;
    EXPECT_NE(o.err.find(databases[0] + " could not be written: the write would pass the file size limit this "
                                        "command was started under (ulimit -f)"),
              std::string::npos)
        << o.err;
    for (const char* wrong : {"damaged", "delete it", "disk I/O error"})
      EXPECT_EQ(o.err.find(wrong), std::string::npos) << wrong << " in " << o.err;
  }
  for (std::size_t i = 0; i < databases.size(); ++i)
    EXPECT_EQ(testsupport::ReadFileBytes(databases[i]), before[i]) << databases[i];
  const Outcome lifted = hosttest::RunInProcess({"cases", "--base", base});
  EXPECT_EQ(lifted.code, 0) << lifted.out << lifted.err;
  EXPECT_NE(lifted.out.find(id), std::string::npos) << lifted.out;
}

// (ulimit -n N; brivo download ID) for limits from below what a command
// needs to what a run needs: a descriptor the run cannot have is named as
// itself ("too many open files"), never as a configuration file that is
// not well-formed or a database that is damaged, and no advice to delete a
// file is given for it. The case is left as it was, or ends in Error with
// a text that names the cause; once the limit is lifted it downloads.
TEST_F(LimitedRun, TooFewOpenFilesAreNamedAsThemselves) {
  ServeDocuments(PdfOfSize(10 * 1024));
  const std::string config = testsupport::ReadFileBytes(base + "/Config/Brivo.xml");
  for (const rlim_t files : {8, 10, 12, 14, 16, 18, 20, 24}) {
    SCOPED_TRACE("ulimit -n " + std::to_string(files));
    hosttest::ExecInBase(base, "UPDATE CaseInfo SET DownloadStatusID = '0', ErrInfo = NULL");
    const hosttest::ProgramResult o =
        RunUnder(scratch.path(), {"download", id, "--base", base, "--items", "basic,doc"}, [files] {
          const rlimit limit{files, files};
          setrlimit(RLIMIT_NOFILE, &limit);
        });
    const std::string said = o.out + o.err;
    // Under the sanitizers their own checks need descriptors too (a pipe to
    // probe memory): a run they end is theirs, not this program's.
    if (said.find("runtime error:") != std::string::npos || said.find("Sanitizer") != std::string::npos) continue;
    for (const char* wrong : {"well-formed", "delete it", "damaged", "not a database"})
      EXPECT_EQ(said.find(wrong), std::string::npos) << wrong << " in " << said;
    const std::string state = Stored();
    const std::string error =
        hosttest::ValueInBase(base, "SELECT IFNULL(ErrInfo, '') FROM CaseInfo WHERE ID = '" + id + "'");
    if (o.exitCode == 0) {
      EXPECT_EQ(state, "8") << said;
      continue;
    }
    EXPECT_NE(Lower(said).find("too many open files"), std::string::npos) << said;
    if (state == "3") {
      EXPECT_NE(Lower(error).find("too many open files"), std::string::npos) << error << "\n" << said;
    } else {
      EXPECT_TRUE(state == "0" || state == "1") << state << "\n" << said;
    }
    EXPECT_EQ(testsupport::ReadFileBytes(base + "/Config/Brivo.xml"), config);
  }
  const Outcome lifted = hosttest::RunInProcess({"download", id, "--base", base, "--items", "basic,doc"});
  EXPECT_EQ(lifted.code, 0) << lifted.out << lifted.err;
  EXPECT_EQ(Stored(), "8");
}

// A run killed while it wrote left its temporaries in a case's folder,
// beside a finished case's files, where the user keeps copies and notes of
// names much like them: the next run neither shows nor keeps the
// temporaries, and the case's files and every file of the user's stay as
// they were (one in a folder of the user's too, whatever its name).
TEST_F(LimitedRun, ATemporaryLeftByAKilledRunIsNoFileOfTheCase) {
  ServeDocuments(PdfOfSize(10 * 1024));
  const Outcome first = hosttest::RunInProcess({"download", id, "--base", base, "--items", "basic,doc"});
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  std::vector<std::string> kept = CaseFiles();
  ASSERT_FALSE(kept.empty());
  std::vector<std::string> leftovers;
  for (const std::string& file : kept) {
    const fs::path path(file);
    leftovers.push_back((path.parent_path() / plat::BesideName(path.filename().string(), "k3j9x0aa")).string());
    std::ofstream(leftovers.back(), std::ios::binary) << "%PDF-1.4 cut";
  }
  const std::string folder = base + "/Cases/" + id;
  ASSERT_TRUE(fs::is_directory(folder + "/Download")) << folder;
  std::vector<std::pair<std::string, std::string>> users;
  for (const char* name : {"Download/Doc.pdf.original", "Download/Doc.pdf.20240131", "notes.20240131",
                           "review.document", "MyNotes/claims.document", "Download/Doc.pdf.k3j9x0aa",
                           "MyNotes/.Doc.pdf.brivo-tmp-k3j9x0aa"}) {
    const std::string file = folder + "/" + name;
    fs::create_directories(fs::path(file).parent_path());
    users.emplace_back(file, std::string("the user's ") + name);
    std::ofstream(file, std::ios::binary) << users.back().second;
  }
  const Outcome again = hosttest::RunInProcess({"download", "--items", "basic", id, "--base", base});
  EXPECT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(again.out.find("brivo-tmp-k3j9x0aa"), std::string::npos) << again.out;
  for (const std::string& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
  for (const std::string& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  for (const auto& [file, bytes] : users) EXPECT_EQ(testsupport::ReadFileBytes(file), bytes) << file;
  EXPECT_EQ(Stored(), "8");
}

}  // namespace
