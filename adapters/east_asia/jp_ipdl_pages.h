#pragma once
// The Japanese office's IPDL pages: the form-post chain to a case's record
// (with the values the page's script computes), the record's frames read
// by INID codes, the progress information, and the page images of the
// document.

#include <cstdint>
#include <string>

#include "bll/entities/case_info.h"
#include "platform/com/dictionary.h"
#include "platform/html/document.h"

namespace brivo::adapters::jpipdl {

inline constexpr const char* kClassName = "clsJP_IPDLServer";

// The chain of GetBasePage; baseUrl and formFields are rebuilt for the case.
bool FetchBasePage(std::string& baseUrl, com::DictionaryRef& formFields);

void DownBasicInf(int32_t lngCurWork, bool& result, const std::string& baseUrl);
void DownAbstractPic(int32_t lngCurWork, const std::string& baseUrl);
void DownLawStatus(int32_t lngCurWork, const std::string& baseUrl);

// The record's rows by their INID codes ("(11)", "(43)", ...) into the case.
void ReadRecord(const html::Document& page, CaseInfo& c);

// "2" for the kind codes A, B, C; "3" for U, Y, Z; else "99" (first character).
std::string GetCaseTypeID(const std::string& kindCode);

// A page fetched into the scratch document; False when it did not come.
bool Load(const std::string& address, const std::string& method = "GET", const std::string& body = "");

// GetFullUrl of a link against the address it was read from.
std::string Resolved(const std::string& link, const std::string& base);

}  // namespace brivo::adapters::jpipdl
