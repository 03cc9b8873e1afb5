#pragma once
// What differs between the two US full-text databases (granted patents and
// published applications): the tables their pages put things in, their
// query addresses, markers and titles. Everything else of the two adapters
// is one implementation over these values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bll/case_hosts.h"
#include "platform/html/document.h"

namespace brivo::adapters {

// Which of the two databases.
enum class UsDatabase { kGranted, kApplications };

struct UsSite {
  std::string_view className;
  int32_t site;  // SiteEnum value
  const HostSetting& server;  // the database's web host
  // Case page: the number table, the row of its date cell, the first label table.
  int32_t numberTable;
  int32_t dateRow;
  int32_t firstLabelTable;
  // Family query, path and query after the host; "XXXXXXXX" is the family ID.
  std::string_view familyQuery;
  // Result page: the table of the hits.
  int32_t resultTable;
  // Title of a result page without hits.
  std::string_view noHitsTitle;
  // Marker of the page-image viewer link on the case page.
  std::string_view viewerMarker;
};

const UsSite& UsSiteOf(UsDatabase database);
inline bool Granted(UsDatabase database) { return database == UsDatabase::kGranted; }

// The TABLE element of the given index (from 0) of a document, if any.
std::optional<html::Node> UsTable(const html::Document& d, int32_t index);

// The number query of the database for a number as the page shows it (a
// short granted number is brought into its seven-place form there).
std::string UsNumberQuery(UsDatabase database, const std::string& number);

// An address on the page-image server: with the setting USImageServer the
// scheme and host of the address are that server's, else it stays as the
// page gives it.
std::string OnImageServer(const std::string& url);

}  // namespace brivo::adapters
