#pragma once
// What makes a base directory usable, checked before a command opens it, so
// a broken one is reported by the file at fault and what to do about it
// rather than by whatever fails first inside the engine.

#include <string>
#include <string_view>
#include <vector>

namespace brivo::host {

// The SQLite database files the configuration names, as absolute paths.
std::vector<std::string> ConfiguredSqliteFiles(const std::string& base);

// Throws naming the file when a SQLite file of base (the metadata database
// and each database configuration names) has a path longer than SQLite
// opens. configuration is the text of the configuration init is about to
// use; the files it makes are checked with the name they are made under
// first. (RequireBaseDirectory checks the base's own configuration.)
void RequireSqlitePathsFit(const std::string& base, std::string_view configuration);

// The line for problem, an error writing file (SQLite's or the system's),
// when the file system holding file is full or mounted read-only, or the
// write would pass the file size limit the command was started under
// (ulimit -f): names the file, where the file system is mounted and what
// to do. Empty otherwise. Every command names these causes through it.
std::string FileSystemLine(const std::string& file, const std::string& problem);

// FileSystemLine for a write of file that failed with the system's error
// (errno); empty for an error that is none of those causes.
std::string FileSystemLineFor(const std::string& file, int error);

// Whether problem is the words of a full disk (SQLite's, the system's).
bool SaysDiskFull(const std::string& problem);

// Whether problem is the system's words for a write past the file size
// limit (EFBIG), as SQLite's I/O error carries them.
bool SaysFileSizeLimit(const std::string& problem);

// Whether problem is SQLite's words for a database file that is damaged
// (cut short, overwritten in part), not a file that is no database.
bool SaysDamaged(const std::string& problem);

// Whether problem is the words of a disk that takes no write (SQLite's, the
// system's): full, read-only, or failing its input and output.
bool SaysFileSystemFault(const std::string& problem);

// The line for problem, SQLite's error on the SQLite file, when this
// account may not write the file or its folder (SQLite writes its journal
// beside the file): names the one at fault and what to do. Empty when both
// may be written; a full or read-only file system is named as such
// (FileSystemLine), and a file another program's write holds as busy. SQLite's files beside it (-wal, -shm, -journal) that
// this account may not write are named too.
std::string NotWritableLine(const std::string& file, const std::string& problem);

// A MariaDB / MySQL database the configuration names: its database name
// (else the element's) and the server's host and port as the client
// reaches them.
struct ConfiguredServer {
  std::string database;
  std::string host;
  std::string port;
};
std::vector<ConfiguredServer> ConfiguredServers(const std::string& base);

// The configuration file Config/Brivo.xml exists and is well-formed XML with
// a root element; LogFile, when present, is a folder.
void CheckConfiguration(const std::string& base);

// The metadata database Resources/Brivo.dll exists and answers.
void CheckMetadata(const std::string& base);

// Everything a command other than init needs: the configuration, an intact
// metadata database, and every configured SQLite database present and not
// empty (only init creates databases). Throws std::runtime_error naming the
// file and the problem.
// Also keeps the data private (MakeDataPrivate), as the command may write
// it, and remembers base as the command's (RequiredBase).
void RequireBaseDirectory(const std::string& base);

// The base directory the last RequireBaseDirectory of this process checked;
// ForgetRequiredBase empties it at the start of a command.
std::string RequiredBase();
void ForgetRequiredBase();
// For init, whose base is the command's before it can pass the checks.
void RememberRequiredBase(const std::string& base);

// Data/ and Config/ and every configured SQLite database file with its
// journal lose every permission of group and others (0700 and 0600 as
// made): the application database holds site logins. The owner's own
// permissions stay, so a database made read-only stays so.
void MakeDataPrivate(const std::string& base);

}  // namespace brivo::host
