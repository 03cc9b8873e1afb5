#pragma once
// What makes a base directory usable, checked before a command opens it, so
// a broken one is reported by the file at fault and what to do about it
// rather than by whatever fails first inside the engine.

#include <string>
#include <vector>

namespace brivo::host {

// The SQLite database files the configuration names, as absolute paths.
std::vector<std::string> ConfiguredSqliteFiles(const std::string& base);

// The configuration file Config/Brivo.xml exists and is well-formed XML with
// a root element; LogFile, when present, is a folder.
void CheckConfiguration(const std::string& base);

// The metadata database Resources/Brivo.dll exists and answers.
void CheckMetadata(const std::string& base);

// Everything a command other than init needs: the configuration, an intact
// metadata database, and every configured SQLite database present and not
// empty (only init creates databases). Throws std::runtime_error naming the
// file and the problem.
void RequireBaseDirectory(const std::string& base);

}  // namespace brivo::host
