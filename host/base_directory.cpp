#include "host/base_directory.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include "common/common_main.h"
#include "dal/config/application_tables.h"
#include "dal/config/embedded_resources.h"
#include "dal/config/mysql_bootstrap.h"
#include "dal/config/sqlite_bootstrap.h"
#include "dal/dal_main.h"
#include "host/base_directory_check.h"
#include "host/config_xml.h"
#include "host/embedded_files.h"
#include "host/host_texts.h"
#include "platform/apartment/thread_start.h"
#include "platform/com/error.h"
#include "platform/fd/file_beside.h"

namespace brivo::host {
namespace fs = std::filesystem;
namespace {

// What init makes is the owner's to change, whatever the umask: no other
// account may write to it (and so rename Config/ or Data/ in the base).
constexpr fs::perms kWritableByOthers = fs::perms::group_write | fs::perms::others_write;

void KeepFromOthers(const fs::path& path) {
  std::error_code ec;
  fs::permissions(path, kWritableByOthers, fs::perm_options::remove | fs::perm_options::nofollow, ec);
  if (ec) throw std::runtime_error(HostText("Host_CannotSetPermissions", {path.string(), SystemReason(ec.value())}));
}

// Makes folder and the folders above it that are missing, each one kept
// from others; those that exist are left as they are.
void MakeFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return;
  if (folder.has_parent_path() && folder.parent_path() != folder) MakeFolder(folder.parent_path());
  const bool made = fs::create_directory(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    if (const std::string line = FileSystemLineFor(folder.string(), ec.value()); ec && !line.empty())
      throw std::runtime_error(line);
    throw std::runtime_error(
        HostText("Host_CannotCreateFolder", {folder.string(), ec ? SystemReason(ec.value()) : HostText("Host_FileInTheWay")}));
  }
  if (made) KeepFromOthers(folder);
}

// Writes bytes to path unless it exists; written beside it first under a
// name of its own, so a failure leaves no half-written file behind and
// another init writing the same file at once is no harm.
void WriteIfMissing(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (fs::exists(path, ec)) return;
  MakeFolder(path.parent_path());
  // Writable by its owner only, whatever the umask.
  plat::FileBeside beside(path.string(), 0644);
  bool taken = false;
  int32_t rc = beside.Write(bytes);
  if (rc == 0) rc = beside.MoveIfMissing(taken);
  if (rc != 0) {
    if (const std::string line = FileSystemLineFor(path.string(), rc); !line.empty()) throw std::runtime_error(line);
    throw std::runtime_error(HostText("Host_CannotWrite", {path.string(), SystemReason(rc)}));
  }
}

std::string OpenFailureText(const std::string& base, const com::ComError& e) {
  return HostText("Host_CannotOpenDatabaseOf", {base, e.Description()});
}

// Gives an empty MariaDB / MySQL database its tables and default rows, then
// opens the configured databases the way the engine does on a thread's first
// use, which creates a missing SQLite application database with its schema
// and default rows. Runs on a thread of its own so the caller's thread keeps
// its own context object and data-access state. Returns the server
// databases it changed.
std::vector<korm::dal::MySqlSetUp> OpenDatabases(const std::string& base) {
  std::exception_ptr failure;
  std::vector<korm::dal::MySqlSetUp> made;
  std::thread opener = apt::StartThread([&] {
    try {
      const korm::CommonMainRef common = korm::CreateCommonMain(base, kAppName, base);
      made = korm::dal::EnsureConfiguredMySqlDatabases(common, "KormDal.");
      korm::dal::clsDalMain dal;
      dal.Init(common, "KormDal.", "BrivoBll.", "VM");
    } catch (...) {
      failure = std::current_exception();
    }
  });
  opener.join();
  if (!failure) return made;
  try {
    std::rethrow_exception(failure);
  } catch (const com::ComError& e) {
    throw std::runtime_error(OpenFailureText(base, e));
  }
}

}  // namespace

std::vector<korm::dal::MySqlSetUp> InitBaseDirectory(const std::string& dir) {
  if (dir.empty()) throw std::runtime_error(HostText("Host_NoBaseDirectoryGiven"));
  const fs::path base = fs::absolute(dir);
  std::error_code ec;
  const fs::path config = base / "Config" / (std::string(kAppName) + ".xml");
  // A path SQLite cannot open is refused before anything is made.
  {
    std::string text(korm::dal::res::HostConfigTemplate());
    if (fs::is_regular_file(config, ec)) {
      std::ifstream in(config, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!text.empty()) RequireSqlitePathsFit(base.string(), text);
  }
  MakeFolder(config.parent_path());
  // Other inits of the base wait, and each finds what the one before made:
  // the configuration, and the databases a first open sets up.
  // A base whose Config/ takes no lock file (another account's) is still
  // checked and completed where it can be, as long as its configuration is there.
  const ConfigurationLock configLock(config.string(), !fs::exists(config, ec));
  if (!fs::exists(config, ec)) WriteConfigurationFile(config.string(), korm::dal::res::HostConfigTemplate());
  CheckConfiguration(base.string());
  RememberRequiredBase(base.string());
  WriteIfMissing(base / "Resources" / "Languageen-US.xml", korm::dal::res::HostLanguageEnUS());
  WriteIfMissing(base / "Resources" / "Languagezh-CN.xml", korm::dal::res::HostLanguageZhCN());
  WriteIfMissing(base / "Resources" / (std::string(kAppName) + ".dll"), korm::dal::res::MetadataDatabase());
  CheckMetadata(base.string());
  MakeFolder(base / "LogFile");
  // Where the case folders go by default (the CaseInfo entity's "Cases/").
  MakeFolder(base / "Cases");
  // Only init creates databases: their folders, and a file left empty by
  // an interrupted creation is made again.
  for (const std::string& file : ConfiguredSqliteFiles(base.string())) {
    std::error_code ec;
    if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0) fs::remove(file, ec);
    MakeFolder(fs::path(file).parent_path());
  }
  MakeDataPrivate(base.string());
  // A database file that lacks some or all of the tables gets them, as a
  // server database does; the tables it holds keep their rows.
  std::vector<korm::dal::MySqlSetUp> completed;
  for (const std::string& file : ConfiguredSqliteFiles(base.string())) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    std::vector<std::string> added;
    try {
      added = korm::dal::CompleteSqliteApplicationDatabase(file);
    } catch (const com::ComError& e) {
      throw std::runtime_error(OpenFailureText(base.string(), e));
    }
    // One that had none of them says nothing, as a file made here.
    if (!added.empty() && added.size() != korm::dal::ApplicationTables().size())
      completed.push_back({file, {}, std::move(added)});
  }
  auto filled = OpenDatabases(base.string());
  MakeDataPrivate(base.string());
  completed.insert(completed.end(), filled.begin(), filled.end());
  return completed;
}

}  // namespace brivo::host
