// The case's full-cycle record (the base page) and the bibliographic
// columns read from its first exchange document.

#include <string>
#include <string_view>

#include "adapters/europe/epo_ops_answers.h"
#include "adapters/europe/epo_ops_server.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"
#include "adapters/frame/case_objects.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr const char* kClassName = "clsEPO_OPSServer";

void Append(std::string& list, const std::string& item) {
  if (!list.empty()) list += "; ";
  list += item;
}

// The text before the first run of 12 blanks, without any blank.
std::string IpcSymbol(const std::string& text) {
  std::string symbol = text.substr(0, text.find(std::string(12, ' ')));
  std::erase(symbol, ' ');
  return symbol;
}

// The service marks CPC entries "CPCI" in its answers; "CPC" is the plain form.
bool IsCpc(const xml::Node& classification) {
  return classification.SelectSingleNode("classification-scheme[@scheme='CPC' or @scheme='CPCI']").has_value();
}

std::string CpcSymbol(const xml::Node& c) {
  using epo_ops::RequiredText;
  return RequiredText(c, "section") + RequiredText(c, "class") + RequiredText(c, "subclass") +
         RequiredText(c, "main-group") + "/" + RequiredText(c, "subgroup");
}

std::string JoinedTexts(const xml::Node& b, std::string_view items, std::string_view child) {
  std::string list;
  for (const xml::Node& item : b.SelectNodes(items)) Append(list, epo_ops::RequiredText(item, child));
  return list;
}

}  // namespace

std::optional<bool> clsEPO_OPSServer::GetBasePage() {
  AdapterState& s = ThreadAdapterState();
  try {
    CaseInfo& c = ThreadCase();
    m_bByAppNO = text::Utf16Length(c.PubNO()) < 2;
    const std::string url = m_strBaseUrl + (m_bByAppNO ? "published-data/application/epodoc/full-cycle"
                                                       : "published-data/publication/epodoc/full-cycle");
    m_dicHeaders = CaseHeaders();
    if (!mc::GetHtmlPage(url, "POST", m_bByAppNO ? c.AppNO() : c.PubNO(), "", false, m_dicHeaders.get(), false)) {
      return false;
    }
    return epo_ops::LoadAnswer(mc::XmlDoc(), s.g_Http->ResponseText(), "GetBasePage");
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClassName));
    return false;
  }
}

void clsEPO_OPSServer::DownBasicInfBody(int32_t lngCurWork, bool& result) {
  using epo_ops::OptionalText;
  using epo_ops::RequiredText;
  CaseInfo& c = ThreadCase();
  const std::optional<xml::Node> e = mc::XmlDoc().SelectSingleNode(epo_ops::kExchangeDocument);
  if (!e) com::Raise(com::kErrObjectNotSet, kClassName, "Object variable not set: exchange-document");
  const std::optional<std::string> country = e->GetAttribute("country");
  if (!country) com::Raise(com::kErrInvalidUseOfNull, kClassName, "Invalid use of Null: country");
  c.SetCountryCode(*country);
  const std::optional<xml::Node> b = e->SelectSingleNode("bibliographic-data");
  if (!b) com::Raise(com::kErrObjectNotSet, kClassName, "Object variable not set: bibliographic-data");

  if (auto title = OptionalText(*b, "invention-title[@lang='en']")) c.SetName(*title);
  if (auto pub = b->SelectSingleNode("publication-reference/document-id[@document-id-type='epodoc']")) {
    c.SetPubNO(RequiredText(*pub, "doc-number"));
    c.SetPubDate(epo_ops::PatternDate(RequiredText(*pub, "date")));
  }
  if (auto app = b->SelectSingleNode("application-reference/document-id[@document-id-type='epodoc']")) {
    c.SetAppNO(RequiredText(*app, "doc-number"));
    c.SetAppDate(epo_ops::PatternDate(RequiredText(*app, "date")));
  }

  std::string ipc;
  for (const xml::Node& item : b->SelectNodes("classifications-ipcr/classification-ipcr")) {
    Append(ipc, IpcSymbol(RequiredText(item, "text")));
  }
  c.SetIntClass(ipc);
  std::string cpc;
  for (const xml::Node& item : b->SelectNodes("patent-classifications/patent-classification")) {
    if (IsCpc(item)) Append(cpc, CpcSymbol(item));
  }
  c.SetNatClass(cpc);
  std::string priority;
  for (const xml::Node& claim :
       b->SelectNodes("priority-claims/priority-claim/document-id[@document-id-type='epodoc']")) {
    Append(priority, RequiredText(claim, "doc-number") + " " + RequiredText(claim, "date"));
  }
  c.SetPriority(priority);
  c.SetApplicant(JoinedTexts(*b, "parties/applicants/applicant[@data-format='epodoc']", "applicant-name/name"));
  c.SetInventor(JoinedTexts(*b, "parties/inventors/inventor[@data-format='epodoc']", "inventor-name/name"));
  if (auto abstract = OptionalText(*e, "abstract[@lang='en']")) c.SetAbstract(*abstract);
  c.SetCaseTypeID(text::EqualsIgnoreCase(c.CountryCode(), "CN") ? std::to_string(clsBllMain::GetCNIPType(c.AppNO()))
                                                                : "99");
  result = FinishBasicInf(lngCurWork);
}

}  // namespace brivo::adapters
