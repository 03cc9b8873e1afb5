#include "host/base_directory_check.h"

#include <fcntl.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "host/base_directory.h"
#include "host/config_xml.h"
#include "host/host_texts.h"
#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "platform/db/connection_string.h"

namespace brivo::host {
namespace fs = std::filesystem;
namespace {

std::string ConfigFile(const std::string& base) {
  return (fs::path(base) / "Config" / (std::string(kAppName) + ".xml")).string();
}

std::string MetadataFile(const std::string& base) {
  return (fs::path(base) / "Resources" / (std::string(kAppName) + ".dll")).string();
}

std::string InitHint(const std::string& base) { return HostText("Host_RunInit", {base}); }

// What keeps this account from reaching a path that may exist: a folder on
// the way it may not enter, or a file where a folder should be; empty when
// nothing does (also when the path is simply missing).
std::string WayProblem(const fs::path& path) {
  std::error_code ec;
  (void)fs::status(path, ec);
  if (!ec || ec == std::errc::no_such_file_or_directory) return {};
  fs::path way;
  for (const fs::path& part : path.parent_path()) {
    way /= part;
    std::error_code partEc;
    const fs::file_status st = fs::status(way, partEc);
    if (partEc) break;
    if (!fs::is_directory(st)) return HostText("Host_NotAFolder", {way.string()});
    if (access(way.c_str(), X_OK) != 0) return HostText("Host_MayNotEnterFolder", {way.string()});
  }
  return SystemReason(ec.value());
}

// Throws naming the file when this account cannot reach or read it.
void RequireReadable(const std::string& what, const std::string& file) {
  if (const std::string why = WayProblem(file); !why.empty())
    throw std::runtime_error(HostText("Host_FileCannotBeReached", {what, file, why}));
  std::error_code ec;
  if (fs::is_regular_file(file, ec) && access(file.c_str(), R_OK) != 0)
    throw std::runtime_error(HostText("Host_FileReadDenied", {what, file}));
}

// The bytes of file: 0, or the errno of the step that failed.
int ReadWholeFile(const std::string& file, std::string& bytes) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  const korm::FileHandle held(fd);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// The parsed configuration; throws naming the file when it is missing,
// empty or not well-formed.
XmlDocPtr ReadConfiguration(const std::string& base) {
  const std::string file = ConfigFile(base);
  RequireReadable(HostText("Host_TheConfigurationFile"), file);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    throw std::runtime_error(HostText("Host_NoBaseDirectoryAt", {base, file, InitHint(base)}));
  }
  if (fs::file_size(file, ec) == 0) {
    throw std::runtime_error(HostText("Host_ConfigurationEmpty", {file, InitHint(base)}));
  }
  // Read here, not by the parser, so that a file the process cannot have
  // now (too many open files, an I/O error) is named by that cause and
  // never taken for one that is not XML.
  std::string bytes;
  if (const int error = ReadWholeFile(file, bytes); error != 0) {
    throw std::runtime_error(HostText("Host_FileCannotBeOpened", {HostText("Host_TheConfigurationFile"), file,
                                                                  SystemReason(error)}));
  }
  xmlResetLastError();
  XmlDocPtr doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), file.c_str(), nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc || !xmlDocGetRootElement(doc.get())) {
    std::string why = HostText("Host_NotWellFormedXml");
    if (const xmlError* error = xmlGetLastError(); error && error->message) {
      std::string message = error->message;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      why += HostText("Host_AtLine", {std::to_string(error->line), message});
    }
    throw std::runtime_error(HostText("Host_ConfigurationUnreadable", {file, why, InitHint(base)}));
  }
  return doc;
}

// An error text when the SQLite file cannot answer the query, else empty.
std::string SqliteProblem(const std::string& file, const std::string& sql) {
  try {
    db::Connection conn;
    conn.Open("Provider=SQLite;Data Source=" + db::QuoteOleDbValue(file));
    conn.Execute(sql);
    return {};
  } catch (const com::ComError& e) {
    return e.Description().empty() ? com::RuntimeErrorText(e.Number()) : e.Description();
  }
}

// SQLite's words for a file it may not write.
bool IsWriteRefusal(const std::string& problem) {
  return problem.find("readonly") != std::string::npos || problem.find("read-only") != std::string::npos;
}

void CheckDatabaseFile(const std::string& base, const std::string& file) {
  RequireReadable(HostText("Host_TheDatabaseFile"), file);
  std::error_code ec;
  const fs::path folder = fs::path(file).parent_path();
  if (!fs::is_directory(folder, ec)) {
    throw std::runtime_error(
        HostText("Host_DatabaseFolderMissing", {file, folder.string(), InitHint(base), ConfigFile(base)}));
  }
  if (!fs::exists(file, ec)) {
    throw std::runtime_error(HostText("Host_DatabaseFileMissing", {file, InitHint(base)}));
  }
  if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0) {
    throw std::runtime_error(HostText("Host_DatabaseFileEmpty", {file, InitHint(base)}));
  }
  const std::string problem = SqliteProblem(file, "SELECT COUNT(*) FROM sqlite_master");
  if (problem.empty()) return;
  if (problem.find("not a database") != std::string::npos) {
    throw std::runtime_error(HostText("Host_DatabaseFileNotADatabase", {file, problem, base}));
  }
  if (SaysDamaged(problem)) throw std::runtime_error(HostText("Host_DatabaseFileDamaged", {file, problem, base}));
  if (const std::string line = NotWritableLine(file, problem); !line.empty()) throw std::runtime_error(line);
  if (IsWriteRefusal(problem)) {
    throw std::runtime_error(HostText("Host_DatabaseFileNotWritable", {file, problem, folder.string()}));
  }
  throw std::runtime_error(HostText("Host_DatabaseFileNotReadable", {file, problem}));
}

// SQLite opens no file whose full path, with the "-journal" it may add, is
// longer than its limit; a longer one it reports as a file it cannot open,
// which reads as damage or a permission.
constexpr std::size_t kSqlitePathLimit = 512;
constexpr std::size_t kSqliteJournalSuffix = 8;  // "-journal"
// A database init makes is written beside its place first, under its name
// and ".<20 digits>.new".
constexpr std::size_t kMadeBesideSuffix = 25;

// The SQLite files of a configuration document, as absolute paths.
std::vector<std::string> SqliteFilesIn(xmlDoc& doc, const std::string& base) {
  std::vector<std::string> files;
  for (xmlNode* db = xmlDocGetRootElement(&doc)->children; db; db = db->next) {
    if (!IsXmlElement(db, "database") || XmlAttribute(db, "class") != "CSqliteDatabase") continue;
    for (xmlNode* p = db->children; p; p = p->next) {
      if (!IsXmlElement(p, "parameter") || XmlAttribute(p, "name") != "name") continue;
      const std::string name = XmlAttribute(p, "value");
      if (name.empty()) continue;
      const fs::path path(name);
      files.push_back((path.is_absolute() ? path : fs::path(base) / path).lexically_normal().string());
    }
  }
  return files;
}

// Throws when file's path, as SQLite resolves it, leaves no room for what
// it adds (and for extra bytes more).
void RequireSqlitePathFits(const std::string& file, std::size_t extra) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(file, ec);
  if (ec) resolved = fs::path(file).lexically_normal();
  const std::size_t length = std::max(resolved.string().size(), file.size());
  const std::size_t longest = kSqlitePathLimit - kSqliteJournalSuffix - extra;
  if (length > longest) {
    throw std::runtime_error(
        HostText("Host_PathTooLongForDatabase", {file, std::to_string(length), std::to_string(longest)}));
  }
}

// Throws when the metadata database or one of files (base's SQLite files)
// has a path longer than SQLite opens; init (madeByInit) makes a missing one
// beside its place first.
void RequireSqliteFilesFit(const std::string& base, const std::vector<std::string>& files, bool madeByInit) {
  RequireSqlitePathFits(MetadataFile(base), 0);
  for (const std::string& file : files) {
    std::error_code ec;
    RequireSqlitePathFits(file, !madeByInit || fs::exists(file, ec) ? 0 : kMadeBesideSuffix);
  }
}

// The nearest folder of path that is there (path itself when it is one).
fs::path ExistingFolder(const fs::path& path) {
  fs::path folder = path;
  std::error_code ec;
  while (!folder.empty() && !fs::is_directory(folder, ec)) {
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return folder.empty() ? fs::path(".") : folder;
}

// Where the file system holding folder is mounted: the last folder up
// from it on the same device.
std::string MountPoint(const fs::path& folder) {
  std::error_code ec;
  fs::path at = fs::absolute(folder, ec).lexically_normal();
  struct stat own{};
  if (ec || stat(at.c_str(), &own) != 0) return folder.string();
  while (at.has_parent_path() && at != at.parent_path()) {
    struct stat up{};
    if (stat(at.parent_path().c_str(), &up) != 0 || up.st_dev != own.st_dev) break;
    at = at.parent_path();
  }
  return at.string();
}

std::string& LastRequiredBase() {
  static std::string base;
  return base;
}

}  // namespace

bool SaysDiskFull(const std::string& problem) {
  for (const char* words : {"database or disk is full", "No space left on device", "Disk quota exceeded"}) {
    if (problem.find(words) != std::string::npos) return true;
  }
  return false;
}

bool SaysFileSizeLimit(const std::string& problem) {
  return problem.find(std::strerror(EFBIG)) != std::string::npos;
}

bool SaysDamaged(const std::string& problem) {
  return problem.find("database disk image is malformed") != std::string::npos;
}

bool SaysFileSystemFault(const std::string& problem) {
  return SaysDiskFull(problem) || IsWriteRefusal(problem) || problem.find("disk I/O error") != std::string::npos;
}

std::string FileSystemLine(const std::string& file, const std::string& problem) {
  // The limit is the command's own, whatever the file system.
  if (SaysFileSizeLimit(problem)) return HostText("Host_FileSizeLimitAt", {file});
  const fs::path folder = ExistingFolder(fs::path(file).parent_path());
  struct statvfs vfs{};
  if (statvfs(folder.c_str(), &vfs) != 0) {
    return SaysDiskFull(problem) ? HostText("Host_DiskFullAt", {file, folder.string()}) : std::string();
  }
  if ((vfs.f_flag & ST_RDONLY) != 0) return HostText("Host_FileSystemReadOnly", {file, MountPoint(folder)});
  // SQLite's I/O error on a disk with no block left is the full disk too.
  const bool noRoom = vfs.f_bavail == 0 && problem.find("disk I/O error") != std::string::npos;
  if (SaysDiskFull(problem) || noRoom) return HostText("Host_DiskFullAt", {file, MountPoint(folder)});
  return {};
}

std::string FileSystemLineFor(const std::string& file, int error) {
  if (error != ENOSPC && error != EDQUOT && error != EROFS && error != EFBIG) return {};
  return FileSystemLine(file, std::strerror(error));
}

std::string NotWritableLine(const std::string& file, const std::string& problem) {
  if (std::string line = FileSystemLine(file, problem); !line.empty()) return line;
  // Another program's (or run's) write holds the file past the wait.
  if (problem.find("database is locked") != std::string::npos) return HostText("Host_DatabaseFileBusy", {file});
  const std::string folder = fs::path(file).parent_path().string();
  const bool folderReadOnly = access(folder.c_str(), W_OK | X_OK) != 0;
  const bool fileReadOnly = access(file.c_str(), W_OK) != 0;
  // SQLite's own files beside the database keep the mode they were made
  // with: the database given its write bit back is still refused by them.
  std::string readOnly = fileReadOnly ? file : std::string();
  bool companion = false;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string beside = file + suffix;
    std::error_code ec;
    if (!fs::is_regular_file(beside, ec) || access(beside.c_str(), W_OK) == 0) continue;
    readOnly += (readOnly.empty() ? "" : HostText("Host_ListComma")) + beside;
    companion = true;
  }
  if (companion && !folderReadOnly) return HostText("Host_DatabaseFilesReadOnly", {file, problem, readOnly});
  if (folderReadOnly && fileReadOnly) return HostText("Host_DatabaseFileNotWritable", {file, problem, folder});
  if (folderReadOnly) return HostText("Host_DatabaseFolderReadOnly", {folder, file, problem});
  if (fileReadOnly) return HostText("Host_DatabaseFileReadOnly", {file, problem});
  return {};
}

std::vector<std::string> ConfiguredSqliteFiles(const std::string& base) {
  const XmlDocPtr doc = ReadConfiguration(base);
  return SqliteFilesIn(*doc, base);
}

void RequireSqlitePathsFit(const std::string& base, std::string_view configuration) {
  std::vector<std::string> files;
  const XmlDocPtr doc(xmlReadMemory(configuration.data(), static_cast<int>(configuration.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (doc && xmlDocGetRootElement(doc.get())) files = SqliteFilesIn(*doc, base);
  RequireSqliteFilesFit(base, files, true);
}

std::vector<ConfiguredServer> ConfiguredServers(const std::string& base) {
  const XmlDocPtr doc = ReadConfiguration(base);
  std::vector<ConfiguredServer> servers;
  for (xmlNode* db = xmlDocGetRootElement(doc.get())->children; db; db = db->next) {
    if (!IsXmlElement(db, "database") || XmlAttribute(db, "class") != "CMySqlDatabase") continue;
    ConfiguredServer server{XmlAttribute(db, "name"), "localhost", "3306"};
    for (xmlNode* p = db->children; p; p = p->next) {
      if (!IsXmlElement(p, "parameter")) continue;
      const std::string name = XmlAttribute(p, "name");
      const std::string value = XmlAttribute(p, "value");
      // The client's own defaults stand for an empty value.
      if (name == "databaseName" && !value.empty()) server.database = value;
      if (name == "serverName" && !value.empty()) server.host = value;
      if (name == "portNumber" && !value.empty()) server.port = value;
    }
    servers.push_back(std::move(server));
  }
  return servers;
}

void CheckConfiguration(const std::string& base) {
  ReadConfiguration(base);
  const fs::path log = fs::path(base) / "LogFile";
  std::error_code ec;
  if (fs::exists(fs::symlink_status(log, ec)) && !fs::is_directory(log, ec)) {
    throw std::runtime_error(HostText("Host_LogNotAFolder", {log.string()}));
  }
}

void CheckMetadata(const std::string& base) {
  const std::string file = MetadataFile(base);
  RequireReadable(HostText("Host_TheMetadataDatabase"), file);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    throw std::runtime_error(HostText("Host_MetadataMissing", {file, InitHint(base)}));
  }
  const std::string problem =
      fs::file_size(file, ec) == 0 ? HostText("Host_ItIsEmpty") : SqliteProblem(file, "SELECT COUNT(*) FROM Entity");
  if (problem.empty()) return;
  // Read in WAL mode, it needs its folder writable even to be read.
  if (const std::string line = NotWritableLine(file, problem); !line.empty()) throw std::runtime_error(line);
  throw std::runtime_error(HostText("Host_MetadataDamaged", {file, problem, InitHint(base)}));
}

std::string RequiredBase() { return LastRequiredBase(); }
void ForgetRequiredBase() { LastRequiredBase().clear(); }
void RememberRequiredBase(const std::string& base) { LastRequiredBase() = base; }

void RequireBaseDirectory(const std::string& base) {
  LastRequiredBase() = base;
  CheckConfiguration(base);
  const std::vector<std::string> files = ConfiguredSqliteFiles(base);
  RequireSqliteFilesFit(base, files, false);
  CheckMetadata(base);
  for (const std::string& file : files) CheckDatabaseFile(base, file);
  MakeDataPrivate(base);
}

void MakeDataPrivate(const std::string& base) {
  std::error_code ec;
  constexpr fs::perms kShared = fs::perms::group_all | fs::perms::others_all;
  for (const char* folder : {"Data", "Config"}) {
    const fs::path path = fs::path(base) / folder;
    if (fs::is_directory(fs::symlink_status(path, ec))) fs::permissions(path, kShared, fs::perm_options::remove, ec);
  }
  // SQLite gives a new journal the database file's mode; one left from an
  // earlier run keeps its own.
  for (const std::string& file : ConfiguredSqliteFiles(base)) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      const fs::path path = file + suffix;
      if (fs::is_regular_file(fs::symlink_status(path, ec))) fs::permissions(path, kShared, fs::perm_options::remove, ec);
    }
  }
}

}  // namespace brivo::host
