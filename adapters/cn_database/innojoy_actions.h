#pragma once
// The InnoJoy site's JSON action interface: the case's two keys, the action
// bodies, the request to the interface page, and the reading of replies.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "adapters/frame/chinese_numbers.h"
#include "adapters/frame/case_objects.h"
#include "bll/case_hosts.h"
#include "bll/entities/case_info.h"
#include "platform/com/dictionary.h"

namespace brivo::adapters::innojoy {

inline constexpr std::string_view kClassName = "clsInnoJoyServer";

// The site's public pages, named in the Referer of its requests.
inline constexpr HostSetting kWebHost{"InnoJoyWebHost", "http://www.innojoy.com"};
// The outside image service of pictures of cases from other countries.
inline constexpr HostSetting kImageServer{"InnoJoyImageServer", "http://www.innojoy.com"};

// The site's document number and database code of the current case, read
// from its address "dn=...&db=..."; a missing one reads as empty text.
struct CaseKeys {
  std::string dn;
  std::string db;
};
CaseKeys ReadCaseKeys();
// "dn=" & dn & "&db=" & db.
std::string CaseAddress(const std::string& dn, const std::string& db);

// The action bodies, compact JSON with the values inserted as they stand.
std::string SearchBody(const CaseKeys& keys);
std::string FullTextBody(const CaseKeys& keys);
std::string LegalBody(const CaseKeys& keys);
std::string FamilyBody(const std::string& pnm);
std::string RelationBody(const CaseKeys& keys);
std::string DownloadBody(const CaseKeys& keys);

// The site's interface page.
std::string InterfaceAddress();

// Posts the action body to the interface page with the headers.
bool SendAction(const std::string& body, const com::Dictionary* headers);
// The last reply, gunzipped when sent so, parsed: the object, or none when
// the reply is not one.
com::DictionaryRef ReadReply();

// The first record of a reply's "Option"/"PatentList"; raises when a part
// of the path is missing.
com::DictionaryRef FirstRecord(const com::Dictionary* reply);
// The text of a key of a record: empty for a missing key or null; with
// dateFlag 1 read as a date. Raises 91 without a record.
std::string GetJsonField(const com::Dictionary* record, std::string_view key, int32_t dateFlag);

}  // namespace brivo::adapters::innojoy
