#pragma once
// The CNIPR record page: fetched by posting the case's stored search body
// into g_Doc, its layout (record kind) and its bibliographic data.

#include <cstdint>
#include <optional>

#include "engine/adapter_runtime.h"

namespace brivo::adapters::cnipr {

// Record kinds of the detail page.
enum RecordKindValue : int32_t {
  kNoDetailTable = 0,
  kRegular = 1,
  kDesign = 2,
  kPatentNumber = 3,
};

// The case's query: its URL, which the business rules build.
std::string CaseAddress(const CaseInfo& c);

// Posts CaseInfo.URL to Site.PageURL (the index page first when there is no
// session cookie) and writes the reply into g_Doc; a page that asks for a
// check code is fetched again after a login check, four times at most.
bool GetBasePage(const com::Dictionary* headers);

// The layout of the page in g_Doc; table receives its detail table.
int32_t GetRecordKind(std::optional<html::Node>& table);
// The layout alone.
int32_t RecordKind();

// The columns of the page in g_Doc into c; the record kind, and nothing
// read for kNoDetailTable.
int32_t ReadBasicInformation(CaseInfo& c);

// DownBasicInf's own steps: the columns of the detail page, then the bit
// done and the page saved. needReLogin is set when the page turned out to
// ask for a check code.
void ReadRecordPage(int32_t lngCurWork, bool& result, bool& needReLogin);

}  // namespace brivo::adapters::cnipr
