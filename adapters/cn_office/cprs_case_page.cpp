#include "adapters/cn_office/cprs_case_page.h"

#include <optional>
#include <string>
#include <string_view>

#include "adapters/cn_office/cprs_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "platform/com/collection.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::cprs {
namespace mc = modCommon;

namespace {

const char kResultListBody[] = "{'PageSize':'10', 'PageNumber':'1','_strSearchNo':'999'}";

std::string ResponseText() {
  const auto& http = ThreadAdapterState().g_Http;
  if (!http) com::Raise(com::kErrObjectNotSet, "g_Http");
  return http->ResponseText();
}

// The lookup's query text, as the table search takes it.
std::string LookupBody(const CaseInfo& c) {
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
  const std::string errors = modJSON::GetParseErrors();
  auto answer = std::dynamic_pointer_cast<com::Dictionary>(parsed);
  if (errors.empty() && answer) return answer;
  runtime::Log(ThreadCommon().GetErrString1(errors, procedure, kClass));
  return nullptr;
}

std::string ItemText(const com::Dictionary& object, std::string_view key) {
  const com::Variant* value = object.Find(com::Variant(std::string(key)));
  return value ? value->ToString() : std::string();
}

std::optional<std::string> InnerText(std::string_view id) {
  const auto element = mc::HtmlDoc().GetElementById(id);
  if (!element) return std::nullopt;
  return element->InnerText();
}

std::optional<std::string> Trimmed(std::string_view id) {
  auto value = InnerText(id);
  if (value) value = std::string(TrimBlanks(*value));
  return value;
}

template <class Set>
void SetIf(const std::optional<std::string>& value, Set set) {
  if (value) set(*value);
}

// The name a look-up service gives for a code; the code stays when the
// request fails or the reply is no object with "d".
void LookUpName(std::string_view service, std::string_view field, std::string& value) {
  const std::string body = "{'" + std::string(field) + "':'" + value + "'}";
  const com::DictionaryRef headers = JsonHeaders();
  if (!mc::GetHtmlPage(PageFolder() + "getXmlText.aspx/" + std::string(service), "POST", body, "", false,
                       headers.get(), false))
    return;
  const com::DictionaryRef answer = ParsedReply("DownBasicInf");
  if (!answer) return;
  if (const com::Variant* d = answer->Find(com::Variant("d"))) value = std::string(TrimBlanks(d->ToString()));
}

// Text before the first "<br/>", in any letter case.
std::string BeforeBreak(const std::string& value) {
  std::string lower = value;
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  const auto at = lower.find("<br/>");
  return at == std::string::npos ? value : value.substr(0, at);
}

// The claims of an invention or utility model from the site's claims
// document; the page's claims stay when it cannot be had.
void DownClaims(CaseInfo& c) {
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
  for (const xml::Node& claim : doc.SelectNodes("//claims/claim/claim-text")) {
    if (!claims.empty()) claims += "\r\n";
    claims += claim.Text();
  }
  std::erase(claims, '\t');
  if (!claims.empty()) c.SetClaims(claims);
}

}  // namespace

bool GetIPUrl() {
  try {
    CaseInfo& c = ThreadCase();
    const com::DictionaryRef headers = JsonHeaders(true);
    const std::string search = SearchFolder();
    if (!mc::GetHtmlPage(search + "cnTableSearch.html", "GET", "", "", false, nullptr, false)) return false;
    if (!mc::GetHtmlPage(search + "cnTableSearch.aspx/tableSearch", "POST", LookupBody(c), "", false, headers.get(),
                         false))
      return false;
    if (!ThreadCommon().RegMatch(ResponseText(), "hits:")) return false;
    if (!mc::GetHtmlPage(PageFolder() + "PatentGeneralList.aspx/GetXmlResult", "POST", kResultListBody, "", false,
                         headers.get(), false))
      return false;
    const com::DictionaryRef answer = ParsedReply("GetIPUrl, GetXmlResult");
    if (!answer) return false;
    const com::Variant* d = answer->Find(com::Variant("d"));
    if (d == nullptr || !d->IsObject()) return false;
    const auto hits = std::dynamic_pointer_cast<com::Collection>(d->ToObject());
    if (!hits || hits->Count() == 0 || hits->Item(1).IsNull()) return false;
    const auto first = std::dynamic_pointer_cast<com::Dictionary>(hits->Item(1).ToObject());
    if (!first) com::Raise(com::kErrNoSuchMember, "GetIPUrl");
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

void DownBasicInf(int32_t lngCurWork, bool& result) {
  CaseInfo& c = ThreadCase();
  SetIf(Trimmed("txtTitle"), [&](const std::string& v) { c.SetName(v); });
  SetIf(Trimmed("txtAppno"), [&](const std::string& v) { c.SetAppNO(v); });
  SetIf(InnerText("txtAppDate"), [&](const std::string& v) { c.SetAppDate(mc::FormatDate(std::string_view(v), 0)); });
  SetIf(Trimmed("txtAbstr"), [&](const std::string& v) { c.SetAbstract(v); });
  SetIf(Trimmed("lblAppl"), [&](const std::string& v) { c.SetApplicant(v); });
  SetIf(Trimmed("txtAddress"), [&](const std::string& v) { c.SetApplicantAddress(v); });
  SetIf(Trimmed("txtIPC"), [&](const std::string& v) { c.SetNatClass(v); });
  SetIf(Trimmed("lblAllIPC"), [&](const std::string& v) { c.SetIntClass(v); });
  SetIf(Trimmed("txtPubNo"), [&](const std::string& v) { c.SetPubNO(v); });
  SetIf(InnerText("txtPubDate"), [&](const std::string& v) { c.SetPubDate(mc::FormatDate(std::string_view(v), 0)); });
  if (c.PubNO().empty()) {
    SetIf(Trimmed("txtAppnr"), [&](const std::string& v) { c.SetPubNO(v); });
    SetIf(InnerText("txtApd"), [&](const std::string& v) { c.SetPubDate(mc::FormatDate(std::string_view(v), 0)); });
  }
  SetIf(Trimmed("lblInventors"), [&](const std::string& v) { c.SetInventor(v); });
  SetIf(Trimmed("priorityInfo"), [&](const std::string& v) { c.SetPriority(v); });
  SetIf(InnerText("txtAgent"), [&](const std::string& v) { c.SetAgent(mc::TrimNone(v)); });
  SetIf(Trimmed("txtClaim"), [&](const std::string& v) { c.SetClaims(v); });

  SetTypeAndCountry(c, c.AppNO());

  if (const auto city = InnerText("tdCNM")) {
    std::string code = mc::TrimNone(*city);
    c.SetCityCode(code);
    if (!code.empty()) {
      LookUpName("getCName", "_strCNM", code);
      c.SetCityCode(code);
    }
  }
  if (const auto agency = InnerText("tdANM")) {
    std::string code = mc::TrimNone(*agency);
    c.SetAgency(code);
    if (!code.empty()) {
      LookUpName("getAName", "_strANM", code);
      c.SetAgency(BeforeBreak(code));
    }
  }
  const int32_t type = com::Variant(c.CaseTypeID()).ToInt32();
  if (type == ToInt(CaseTypeIDEnum::Invention) || type == ToInt(CaseTypeIDEnum::UtilityModel)) DownClaims(c);
  result = FinishBasicInf(lngCurWork);
}

}  // namespace brivo::adapters::cprs
