/*
 * Finds a case through the site's table search, loads its detail page and fills the case from it.
 * GetIPUrl stores the query part of the address, GetBasePage loads the page it leads to, and
 * DownBasicInf reads that page and then asks further services for the city's name, the agency's
 * name and the claims. Replies are read from the thread's one g_Http object, so each has to be
 * used before the next request is sent.
 */
#include "adapters/cn_office/cprs_case_page.h"

#include <optional>
#include <string>
#include <string_view>

#include "adapters/cn_office/cprs_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/chinese_numbers.h"
#include "adapters/frame/work_item.h"
#include "platform/com/collection.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::cprs {
namespace mc = modCommon;

namespace {

// Asks for the first page of ten hits, of which GetIPUrl uses only the first.
const char kResultListBody[] = "{'PageSize':'10', 'PageNumber':'1','_strSearchNo':'999'}";

std::string ResponseText() {
  const auto& http = ThreadAdapterState().g_Http;
  if (!http) com::Raise(com::kErrObjectNotSet, "g_Http");
  return http->ResponseText();
}

// The lookup's query text, as the table search takes it.
std::string LookupBody(const CaseInfo& c) {
  // With IPNO "2" the publication number is searched, cut to nine characters: "101234567A" gives
  // "101234567", put into both the PN and the GN term. Otherwise the whole application number is
  // used. The escapes %20, %2F and %2B stand for blank, slash and plus.
  if (c.IPNO() == "2") {
    if (c.PubNO().empty()) return {};
    const std::string p = text::Left(c.PubNO(), 9);
    return "{'strSearchQuery':'F%20XX%20(" + p + "%2FPN)%2B(" + p + "%2FGN)'}";
  }
  if (c.AppNO().empty()) return {};
  return "{'strSearchQuery':'F%20XX%20(" + c.AppNO() + "%2FAN)'}";
}

// The JSON object of the last reply; none (logged under procedure) when it
// does not parse as one.
com::DictionaryRef ParsedReply(std::string_view procedure) {
  const com::ObjectRef parsed = modJSON::ParseJSON(ResponseText());
  // Asked for right after the parse it belongs to. A reply that parses but is no object, such as a
  // list, also ends in the log and a null return.
  const std::string errors = modJSON::GetParseErrors();
  auto answer = std::dynamic_pointer_cast<com::Dictionary>(parsed);
  if (errors.empty() && answer) return answer;
  runtime::Log(ThreadCommon().GetErrString1(errors, procedure, kClass));
  return nullptr;
}

std::string ItemText(const com::Dictionary& object, std::string_view key) {
  // A missing key gives an empty string, just as an empty value does.
  const com::Variant* value = object.Find(com::Variant(std::string(key)));
  return value ? value->ToString() : std::string();
}

std::optional<std::string> InnerText(const html::Document& page, std::string_view id) {
  const auto element = page.GetElementById(id);
  // A missing element is kept apart from an empty one: ApplyFields leaves the column alone for the
  // first and overwrites it with empty text for the second.
  if (!element) return std::nullopt;
  return element->InnerText();
}


// The detail page's element map: element ID, column, how its text is taken.
enum class Take { kTrimmed, kDate, kTrimNone };
// The column is the property name handed to SetProperty, so it has to be spelt as the case knows
// it.
struct Field {
  std::string_view id;
  std::string_view column;
  Take take;
};
constexpr Field kFields[] = {
    {"txtTitle", "Name", Take::kTrimmed},          {"txtAppno", "AppNO", Take::kTrimmed},
    {"txtAppDate", "AppDate", Take::kDate},         {"txtAbstr", "Abstract", Take::kTrimmed},
    {"lblAppl", "Applicant", Take::kTrimmed},       {"txtAddress", "ApplicantAddress", Take::kTrimmed},
    {"txtIPC", "NatClass", Take::kTrimmed},         {"lblAllIPC", "IntClass", Take::kTrimmed},
    {"txtPubNo", "PubNO", Take::kTrimmed},          {"txtPubDate", "PubDate", Take::kDate},
};
// The grant's number and date, when the page gave no publication number.
constexpr Field kGrantFields[] = {{"txtAppnr", "PubNO", Take::kTrimmed}, {"txtApd", "PubDate", Take::kDate}};
// Applied last, whichever table gave the publication number.
constexpr Field kLaterFields[] = {
    {"lblInventors", "Inventor", Take::kTrimmed},
    {"priorityInfo", "Priority", Take::kTrimmed},
    {"txtAgent", "Agent", Take::kTrimNone},
    {"txtClaim", "Claims", Take::kTrimmed},
};

// N is taken from the array itself, so a row added to a table is read without a count to change.
template <size_t N>
void ApplyFields(const html::Document& page, const Field (&fields)[N], CaseInfo& c) {
  for (const Field& field : fields) {
    const auto text = InnerText(page, field.id);
    if (!text) continue;
    std::string value;
    switch (field.take) {
      case Take::kTrimmed:
        value = TrimBlanks(*text);
        break;
      case Take::kDate:
        value = mc::FormatDate(std::string_view(*text), 0);
        break;
      case Take::kTrimNone:
        value = mc::TrimNone(*text);
        break;
    }
    c.SetProperty(field.column, com::Variant(value));
  }
}

// The name a look-up service gives for a code; the code stays when the
// request fails or the reply is no object with "d".
void LookUpName(std::string_view service, std::string_view field, std::string& value) {
  // For the field "_strCNM" and the code "44" the body is "{'_strCNM':'44'}".
  const std::string body = "{'" + std::string(field) + "':'" + value + "'}";
  const com::DictionaryRef headers = JsonHeaders();
  if (!mc::GetHtmlPage(PageFolder() + "getXmlText.aspx/" + std::string(service), "POST", body, "", false,
                       headers.get(), false))
    return;
  const com::DictionaryRef answer = ParsedReply("DownBasicInf");
  if (!answer) return;
  // value is both input and output. It is written only here, so each earlier return leaves the
  // code in place.
  if (const com::Variant* d = answer->Find(com::Variant("d"))) value = std::string(TrimBlanks(d->ToString()));
}

// Text before the first "<br/>", in any letter case.
std::string BeforeBreak(const std::string& value) {
  std::string lower = value;
  // Only the letters A to Z are changed, byte for byte, so a position found in the lowered copy is
  // also right in value: "Firm<BR/>Street" gives "Firm".
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  const auto at = lower.find("<br/>");
  return at == std::string::npos ? value : value.substr(0, at);
}

// The claims of an invention or utility model from the site's claims
// document; the page's claims stay when it cannot be had.
void DownClaims(CaseInfo& c) {
  // The key comes from the URL that GetIPUrl stored; without one there is nothing to ask for.
  const std::string key = CaseKey(c.URL());
  if (key.empty()) return;
  const com::DictionaryRef headers = JsonHeaders();
  if (!mc::GetHtmlPage(PageFolder() + "getXmlText.aspx?xmlNum=" + key + "&Ty=3", "GET", "", "", false,
                       headers.get(), false))
    return;
  xml::Document doc;
  if (!doc.LoadXML(ResponseText())) {
    runtime::Log(ThreadCommon().GetErrString1(mc::GetXmlParseError(&doc.ParseError()), "DownClaims", kClass));
    return;
  }
  std::string claims;
  // Each claim-text element becomes one line, so a claim with several of them takes several lines.
  for (const xml::Node& claim : doc.SelectNodes("//claims/claim/claim-text")) {
    if (!claims.empty()) claims += "\r\n";
    claims += claim.Text();
  }
  std::erase(claims, '\t');
  // An empty result does not overwrite the claims taken from the page.
  if (!claims.empty()) c.SetClaims(claims);
}

}  // namespace

bool GetIPUrl() {
  try {
    CaseInfo& c = ThreadCase();
    const com::DictionaryRef headers = JsonHeaders(true);
    const std::string search = SearchFolder();
    // The requests run in a fixed order: search page, search, result list. The first reply is not
    // read, but its failure ends the look-up. On each False return the case's URL stays as it was.
    if (!mc::GetHtmlPage(search + "cnTableSearch.html", "GET", "", "", false, nullptr, false)) return false;
    if (!mc::GetHtmlPage(search + "cnTableSearch.aspx/tableSearch", "POST", LookupBody(c), "", false, headers.get(),
                         false))
      return false;
    // Tested now, since the next request replaces the reply. A reply without "hits:" is taken as
    // nothing found.
    if (!ThreadCommon().RegMatch(ResponseText(), "hits:")) return false;
    // This body names no case, so the request depends on the search posted just before it.
    if (!mc::GetHtmlPage(PageFolder() + "PatentGeneralList.aspx/GetXmlResult", "POST", kResultListBody, "", false,
                         headers.get(), false))
      return false;
    const com::DictionaryRef answer = ParsedReply("GetIPUrl, GetXmlResult");
    if (!answer) return false;
    const com::Variant* d = answer->Find(com::Variant("d"));
    if (d == nullptr || !d->IsObject()) return false;
    const auto hits = std::dynamic_pointer_cast<com::Collection>(d->ToObject());
    // The collection counts from 1, so Item(1) is the first hit; the count is tested before it is
    // touched.
    if (!hits || hits->Count() == 0 || hits->Item(1).IsNull()) return false;
    const auto first = std::dynamic_pointer_cast<com::Dictionary>(hits->Item(1).ToObject());
    // Caught below like other COM errors, so a hit of unexpected shape is logged and gives False.
    if (!first) com::Raise(com::kErrNoSuchMember, "GetIPUrl");
    // StrApNo "A1" and StrANX "B2" give "?id=A1&idk=B2&t=c". This is only the query part;
    // GetBasePage puts the site's PageURL before it.
    c.SetURL("?id=" + ItemText(*first, "StrApNo") + "&idk=" + ItemText(*first, "StrANX") + "&t=c");
    return true;
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetIPUrl", kClass));
    return false;
  }
}

bool GetBasePage() {
  try {
    const auto& site = ThreadAdapterState().g_Site;
    if (!site) com::Raise(com::kErrObjectNotSet, "g_Site");
    const std::string address = site->PageURL() + ThreadCase().URL();
    LogDebugLine(": GetBasePage: strUrl: " + address);
    return mc::GetHtmlPage(address, "GET", "", "", false, nullptr, false);
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass));
    return false;
  }
}

void ReadCasePage(const html::Document& page, CaseInfo& c) {
  ApplyFields(page, kFields, c);
  // Tested after the first table has been applied, so "txtPubNo" wins over "txtAppnr". Where the
  // page lacks "txtPubNo", a number the case already had also keeps the grant's fields out.
  if (c.PubNO().empty()) ApplyFields(page, kGrantFields, c);
  ApplyFields(page, kLaterFields, c);
  // Needs the application number that the first table has just set.
  SetTypeAndCountry(c, c.AppNO());
}

void DownBasicInf(int32_t lngCurWork, bool& result) {
  CaseInfo& c = ThreadCase();
  const html::Document& page = mc::HtmlDoc();
  ReadCasePage(page, c);
  if (const auto city = InnerText(page, "tdCNM")) {
    std::string code = mc::TrimNone(*city);
    // The code is stored first and replaced by the name afterwards. If the look-up fails, code is
    // unchanged and the second call stores the same value again.
    c.SetCityCode(code);
    if (!code.empty()) {
      LookUpName("getCName", "_strCNM", code);
      c.SetCityCode(code);
    }
  }
  if (const auto agency = InnerText(page, "tdANM")) {
    std::string code = mc::TrimNone(*agency);
    c.SetAgency(code);
    if (!code.empty()) {
      LookUpName("getAName", "_strANM", code);
      // The agency's name can be followed by further text after a line break tag; only the name is
      // kept.
      c.SetAgency(BeforeBreak(code));
    }
  }
  const int32_t type = com::Variant(c.CaseTypeID()).ToInt32();
  // Runs after ReadCasePage, because the claims document is meant to replace the text read from
  // "txtClaim". Other case types keep the page's text.
  if (type == ToInt(CaseTypeIDEnum::Invention) || type == ToInt(CaseTypeIDEnum::UtilityModel)) DownClaims(c);
  result = FinishBasicInf(lngCurWork);
}

}  // namespace brivo::adapters::cprs
