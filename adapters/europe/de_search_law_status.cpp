/*
 * Looks up the case in the DPMA register through its beginner search form and hands the found
 * record's page to ReadLawStatusTable. The form's post data is built once with a placeholder for
 * the number, then sent with the application number and, when that gives no link, with the
 * publication number. The pages pass through the thread's current document, so what is needed of
 * one is read before the next fetch. A failed fetch ends in FetchFailed; a search without a hit
 * marks the item done.
 */
#include "adapters/europe/de_search_law_status.h"

#include <optional>
#include <string>

#include "adapters/europe/de_page_text.h"
#include "adapters/europe/de_register_page.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"
#include "engine/text/url_encode.h"

namespace brivo::adapters::de {
namespace mc = modCommon;

namespace {

constexpr std::string_view kPlaceholder = "XXXXXXXX";

// The first hit's link of a search answer; empty when there is none.
std::string HitLink(const html::Document& answer) {
  // Row 1 is the second row, so the table's first is passed over. A missing step goes on as
  // nullopt and ends as the empty string.
  const auto form = answer.GetElementById("form");
  const auto table = form ? form->GetElementsByTagName("TABLE").Item(0) : std::nullopt;
  const auto row = table ? table->Rows().Item(1) : std::nullopt;
  const auto cell = row ? row->Cells().Item(2) : std::nullopt;
  const auto link = cell ? cell->GetElementsByTagName("A").Item(0) : std::nullopt;
  return link ? link->GetAttribute("href").value_or("") : std::string();
}

// The Set-Cookie header of the last answer; empty when it sent none.
std::string SetCookieHeader() {
  const auto& http = ThreadAdapterState().g_Http;
  if (!http) com::Raise(com::kErrObjectNotSet, "g_Http");
  try {
    return http->GetResponseHeader("Set-Cookie");
  } catch (const com::ComError&) {
    // A header that cannot be read counts as not sent, so the caller sees no language cookie.
    return {};
  }
}

}  // namespace

void SearchDownLawStatus(int32_t lngCurWork) {
  const std::string server = CaseServer(kDPMARegisterServer);
  const std::string search = server + "/DPMAregister/pat/einsteiger";
  if (!FetchPage(search)) {
    FetchFailed(lngCurWork);
    return;
  }
  const auto form = ThreadHtmlDoc().GetElementById("form");
  const com::DictionaryRef overrides = com::Dictionary::Create();
  overrides->Add(com::Variant("akzPn"), com::Variant(std::string(kPlaceholder)));
  const std::string body = modSearch::GetFormPostData(form, overrides.get());
  if (!form) com::Raise(com::kErrObjectNotSet, "form");
  std::string target = form->Action();
  clsBllMain::GetFullUrl(target, search);
  // The cookie belongs to the last answer, so it is looked at before another request. The language
  // page may then replace the search page, as body and target are already taken from it.
  if (SetCookieHeader().find("lang=en") == std::string::npos &&
      !FetchPage(server + "/DPMAregister/uebersicht.kopf.sprachwechsel")) {
    FetchFailed(lngCurWork);
    return;
  }
  const CaseInfo& c = ThreadCase();
  std::string link;
  // The number is a form value like the others: encoded, it cannot add fields.
  for (const std::string& number : {c.AppNO(), c.PubNO()}) {
    // body itself keeps the placeholder, so the second number can be filled in the same way.
    if (!mc::GetHtmlPage(target, "POST", ReplaceText(body, kPlaceholder, FireOnceTimers::URLEncode(number)), "", true, nullptr, false)) {
      FetchFailed(lngCurWork);
      return;
    }
    try {
      link = HitLink(ThreadHtmlDoc());
    } catch (const com::ComError&) {
      // An answer that cannot be read counts as no hit, so the publication number still gets its
      // turn.
      link.clear();
    }
    if (!link.empty()) break;
  }
  if (link.empty()) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  clsBllMain::GetFullUrl(link, search);
  if (!FetchPage(link)) {
    FetchFailed(lngCurWork);
    return;
  }
  ReadLawStatusTable(ThreadHtmlDoc(), lngCurWork);
}

}  // namespace brivo::adapters::de
