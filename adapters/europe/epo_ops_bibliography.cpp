// The case's full-cycle record (the base page) and the bibliographic
// columns read from the case's own exchange document.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/europe/epo_ops_answers.h"
#include "adapters/europe/epo_ops_server.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"
#include "adapters/frame/answer_document.h"
#include "adapters/frame/case_objects.h"
#include "bll/bll_main.h"
#include "bll/enums.h"
#include "bll/patent_number.h"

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

constexpr int32_t kSite = static_cast<int32_t>(SiteEnum::EPO_OPS);
constexpr int32_t kPub = static_cast<int32_t>(IPNOTypeEnum::IntPubNO);

// The application as the site stores it: a Korean one, which the service
// writes without its right's type ("KR20090012345"), with the right its
// publication's kind code names; a German one in the office's printed
// order.
std::string ApplicationOf(const std::string& answeredText, const std::string& publication) {
  return ApplicationTheServiceWrote(answeredText, publication);
}

// The answer's own numbers for the case: its exchange document's
// application. An answer that names no document of the case is refused as
// it stands, naming its first publication.
bool AnswerIsTheCases(const std::string& pubNO, const std::string& appNO) {
  const xml::Document& answer = mc::XmlDoc();
  const std::vector<xml::Node> documents = answer.SelectNodes(epo_ops::kExchangeDocument);
  if (documents.empty()) return true;
  const std::optional<xml::Node> e = epo_ops::CaseExchangeDocument(answer, pubNO, appNO);
  if (!e) {
    adapters::RefuseAnswer({pubNO, epo_ops::PublicationOf(documents.front())}, "GetBasePage", kClassName);
    return false;
  }
  adapters::CaseNumbers numbers;
  if (auto app = epo_ops::OptionalText(
          *e, "bibliographic-data/application-reference/document-id[@document-id-type='epodoc']/doc-number")) {
    numbers.AppNO = ApplicationOf(*app, epo_ops::PublicationOf(*e));
  }
  return adapters::AnswerNamesTheCase(numbers, "GetBasePage", kClassName);
}

// The publication number the case keeps: its own, which names its document;
// where it has none, or one that names any document of its number, the
// answer's, with the kind code that tells its number's documents apart.
std::string KeptPublication(const std::string& stored, const xml::Node& e, const std::string& answered) {
  if (text::Utf16Length(stored) >= 2 && !clsBllMain::NamesAnyDocument(stored, kSite, kPub)) return stored;
  if (!clsBllMain::NamesAnyDocument(answered, kSite, kPub)) return answered;
  const std::string kind = epo_ops::AttributeText(e, "kind");
  return kind.empty() ? answered : NumberAsSiteTakesIt(answered + kind, kSite, kPub);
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
    // An application is posted as the service takes it: a German one stored
    // as printed, whose digits the service reads year first, in its order.
    const std::string number = m_bByAppNO ? ApplicationForTheService(c.AppNO()) : c.PubNO();
    if (!mc::GetHtmlPage(url, "POST", number, "", false, m_dicHeaders.get(), false)) {
      return false;
    }
    if (!epo_ops::LoadAnswer(mc::XmlDoc(), s.g_Http->ResponseText(), "GetBasePage")) return false;
    return AnswerIsTheCases(c.PubNO(), c.AppNO());
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClassName));
    return false;
  }
}

void clsEPO_OPSServer::DownBasicInfBody(int32_t lngCurWork, bool& result) {
  using epo_ops::OptionalText;
  using epo_ops::RequiredText;
  CaseInfo& c = ThreadCase();
  const std::optional<xml::Node> e = epo_ops::CaseExchangeDocument(mc::XmlDoc(), c.PubNO(), c.AppNO());
  if (!e) com::Raise(com::kErrObjectNotSet, kClassName, "Object variable not set: exchange-document");
  const std::optional<std::string> country = e->GetAttribute("country");
  if (!country) com::Raise(com::kErrInvalidUseOfNull, kClassName, "Invalid use of Null: country");
  c.SetCountryCode(*country);
  const std::optional<xml::Node> b = e->SelectSingleNode("bibliographic-data");
  if (!b) com::Raise(com::kErrObjectNotSet, kClassName, "Object variable not set: bibliographic-data");

  if (auto title = OptionalText(*b, "invention-title[@lang='en']")) c.SetName(*title);
  // The numbers the case holds stay as they are: what was typed keeps
  // meeting its case, and the service's own forms ("US20080345678" for "US
  // 12/345,678") cannot always be told from another application's.
  if (auto pub = b->SelectSingleNode("publication-reference/document-id[@document-id-type='epodoc']")) {
    c.SetPubNO(KeptPublication(c.PubNO(), *e, RequiredText(*pub, "doc-number")));
    c.SetPubDate(epo_ops::PatternDate(RequiredText(*pub, "date")));
  }
  if (auto app = b->SelectSingleNode("application-reference/document-id[@document-id-type='epodoc']")) {
    const std::string answered = RequiredText(*app, "doc-number");
    // The application keeps the right of the document the case names.
    if (text::Utf16Length(c.AppNO()) < 2) c.SetAppNO(ApplicationOf(answered, c.PubNO()));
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
