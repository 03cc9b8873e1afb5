// Legal status and family from the service's legal and family answers, and
// the citations of the case's full-cycle record. Legal status and family
// are done only when their answer was read or the service says it has
// none; the citations count as done however they end.

#include <exception>
#include <string>
#include <vector>

#include "adapters/europe/epo_ops_answers.h"
#include "adapters/europe/epo_ops_server.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"
#include "adapters/frame/case_objects.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr const char* kClassName = "clsEPO_OPSServer";
constexpr size_t kLawStatusListLength = 1000;

// Marks the item done when the member leaves, also through its trap.
struct DoneOnExit {
  int32_t bit;
  ~DoneOnExit() {
    try {
      mc::SetWorkDone(bit);
    } catch (const std::exception&) {
      // The trap records the error that brought the member here.
    }
  }
};

// A case without a number has nothing to ask, and the service's "not
// found" (404) says it has nothing: both are done. Any other request or
// answer that failed leaves the item undone with its text.
void AnswerMissing(int32_t lngCurWork, const std::string& number) {
  int32_t status = 0;
  try {
    const auto& http = ThreadAdapterState().g_Http;
    if (http) status = http->Status();
  } catch (const com::ComError&) {
    // A request that was never answered has no status.
  }
  if (text::Utf16Length(number) < 2 || status == 404) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  FetchFailed(lngCurWork);
}

std::string Joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

}  // namespace

std::optional<xml::Document> clsEPO_OPSServer::AskByNumber(std::string_view service, std::string_view member,
                                                           std::string& number) const {
  CaseInfo& c = ThreadCase();
  number = m_bByAppNO ? c.AppNO() : c.PubNO();
  if (text::Utf16Length(number) < 2) return std::nullopt;
  const std::string url =
      m_strBaseUrl + std::string(service) + (m_bByAppNO ? "/application/epodoc" : "/publication/epodoc");
  if (!mc::GetHtmlPage(url, "POST", number, "", false, m_dicHeaders.get(), false)) return std::nullopt;
  xml::Document doc;
  if (!epo_ops::LoadAnswer(doc, ThreadAdapterState().g_Http->ResponseText(), member)) return std::nullopt;
  return doc;
}

void clsEPO_OPSServer::DownLawStatusBody(int32_t lngCurWork) {
  std::string number;
  const std::optional<xml::Document> answer = AskByNumber("legal", "DownLawStatus", number);
  if (!answer) {
    AnswerMissing(lngCurWork, number);
    return;
  }
  CaseInfo& c = ThreadCase();
  std::vector<std::string> entries;
  std::string status;
  std::string beginDate;
  for (const xml::Node& legal :
       answer->SelectNodes("/ops:world-patent-data/ops:patent-family/ops:family-member/ops:legal")) {
    const std::string date = epo_ops::RequiredText(legal, "ops:L007EP");
    const std::string code = epo_ops::RequiredText(legal, "ops:L008EP");
    status = Trimmed(epo_ops::AttributeText(legal, "infl") + " " + epo_ops::AttributeText(legal, "desc"));
    beginDate = date;
    entries.push_back("Event date :" + date + "\r\nEvent code :" + code + "\r\nCode Expl.:" + status);
  }
  if (!entries.empty()) {
    c.SetLawStatus(status);
    c.SetLawStatusBeginDate(mc::FormatDate(std::string_view(beginDate), 0));
  }
  c.SetLawStatusList(text::Left(Joined(entries, "\r\n\r\n"), kLawStatusListLength));
  mc::SetWorkDone(lngCurWork);
}

void clsEPO_OPSServer::DownPatentFamilyBody(int32_t lngCurWork) {
  std::string number;
  const std::optional<xml::Document> answer = AskByNumber("family", "DownPatentFamily", number);
  if (!answer) {
    AnswerMissing(lngCurWork, number);
    return;
  }
  CaseInfo& c = ThreadCase();
  std::vector<std::string> members;
  for (const xml::Node& id : answer->SelectNodes("/ops:world-patent-data/ops:patent-family/ops:family-member/"
                                                 "publication-reference/document-id[@document-id-type='epodoc']")) {
    std::string member = epo_ops::RequiredText(id, "doc-number");
    if (member != number) members.push_back(std::move(member));
  }
  c.SetFamily(Joined(members, "\r\n"));
  mc::SetWorkDone(lngCurWork);
}

void clsEPO_OPSServer::DownDownPatentCitingBody(int32_t lngCurWork) {
  const DoneOnExit done{lngCurWork};
  CaseInfo& c = ThreadCase();
  const std::optional<xml::Node> e = epo_ops::CaseExchangeDocument(mc::XmlDoc(), c.PubNO(), c.AppNO());
  if (!e) com::Raise(com::kErrObjectNotSet, kClassName, "Object variable not set: exchange-document");
  std::vector<std::string> cited;
  for (const xml::Node& patcit : e->SelectNodes("bibliographic-data/references-cited/citation/patcit")) {
    cited.push_back(epo_ops::RequiredText(patcit, "document-id[@document-id-type='epodoc']/doc-number"));
  }
  c.SetCited(Joined(cited, "\r\n"));
  std::vector<std::string> others;
  for (const xml::Node& nplcit : e->SelectNodes("bibliographic-data/references-cited/citation/nplcit")) {
    others.push_back(epo_ops::RequiredText(nplcit, "text"));
  }
  c.SetOthCited(Joined(others, "\r\n"));
}

}  // namespace brivo::adapters
