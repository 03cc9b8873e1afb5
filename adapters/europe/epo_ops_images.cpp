// The images inquiry of the case's publications, held for the rest of the
// case, and the abstract picture cut from the first page.

#include <algorithm>
#include <string>
#include <vector>

#include "adapters/europe/epo_ops_answers.h"
#include "adapters/europe/epo_ops_server.h"
#include "engine/adapter_runtime.h"
#include "engine/runtime/response_status.h"
#include "platform/apartment/thread_id.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr const char* kClassName = "clsEPO_OPSServer";

// A Chinese case asks for every publication of its full-cycle record, each once.
std::vector<std::string> NumbersToAsk(const std::string& pubNO) {
  std::vector<std::string> numbers;
  if (text::FoldCase(text::Left(pubNO, 2)) != text::FoldCase("CN")) {
    numbers.push_back(pubNO);
    return numbers;
  }
  for (const xml::Node& id :
       mc::XmlDoc().SelectNodes(std::string(epo_ops::kExchangeDocument) +
                                "/bibliographic-data/publication-reference/document-id[@document-id-type='epodoc']")) {
    std::string number = epo_ops::RequiredText(id, "doc-number");
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(std::move(number));
  }
  return numbers;
}

}  // namespace

namespace {

// The HTTP status of the last answer; 0 when none came (a transport fault).
int32_t LastStatus() {
  const AdapterState& s = ThreadAdapterState();
  if (!s.g_Http) return 0;
  try {
    return s.g_Http->Status();
  } catch (const com::ComError&) {
    return 0;
  }
}

}  // namespace

int32_t clsEPO_OPSServer::GetImageDoc() {
  AdapterState& s = ThreadAdapterState();
  try {
    if (!m_dicImageDocs) {
      m_dicImageDocs.emplace();
      m_strImageDocFailure.clear();
      if (!s.g_CaseInfo) com::Raise(com::kErrObjectNotSet, kClassName);
      const std::vector<std::string> numbers = NumbersToAsk(s.g_CaseInfo->PubNO());
      const std::string url = m_strBaseUrl + "published-data/publication/epodoc/images";
      bool answered = true;
      for (size_t i = 0; i < numbers.size() && answered; ++i) {
        answered = false;
        if (!mc::GetHtmlPage(url, "POST", numbers[i], "", false, m_dicHeaders.get(), false)) {
          m_lngImageDocRet = LastStatus() == 404 ? -404 : -1;
          LogDebugLine(" GetImageDoc: THREAD:" + std::to_string(apt::CurrentThreadId()) +
                       ",ret:" + std::to_string(m_lngImageDocRet));
          // Only a 404 says the publication has no images; a refusal, a
          // server's fault or no answer at all says nothing of them.
          if (m_lngImageDocRet == -1) ImageInquiryFailed(s.Err_GetHtmlPageSend + mc::LastResponseStatus());
          break;
        }
        xml::Document doc;
        if (!epo_ops::LoadAnswer(doc, s.g_Http->ResponseText(), "GetImageDoc",
                                 ";ThreadID" + std::to_string(apt::CurrentThreadId()))) {
          m_lngImageDocRet = -2;
          ImageInquiryFailed(s.Err_ParsingFormat);
          break;
        }
        m_dicImageDocs->emplace_back(numbers[i] + "$" + std::to_string(i), std::move(doc));
        m_lngImageDocRet = 1;
        answered = true;
      }
      if (answered) {
        // The document mode keeps the latest or the first publication only.
        const int32_t mode = clsBllMain::GetDownDocParam(s.g_lngWorkType);
        ImageDocs& docs = *m_dicImageDocs;
        if (mode == ddpLatest && docs.size() > 1) docs.erase(docs.begin(), docs.end() - 1);
        if (mode == ddpFirst && docs.size() > 1) docs.erase(docs.begin() + 1, docs.end());
      }
    }
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetImageDoc", kClassName));
    ImageInquiryFailed(e.Description());
  }
  if (!m_strImageDocFailure.empty()) return -1;
  return m_dicImageDocs && !m_dicImageDocs->empty() ? 1 : -404;
}

void clsEPO_OPSServer::ImageInquiryFailed(const std::string& why) {
  // The answers of the other publications would make a document or a
  // picture of part of the case: none is kept.
  if (m_dicImageDocs) m_dicImageDocs->clear();
  m_strImageDocFailure = why.empty() ? ThreadAdapterState().Err_Download : why;
}

bool clsEPO_OPSServer::ImageInquiryAnswered(int32_t lngCurWork) {
  if (GetImageDoc() != -1) return true;
  mc::AddErrInfo(lngCurWork, "The images inquiry failed: " + m_strImageDocFailure);
  return false;
}

void clsEPO_OPSServer::DownAbstractPicBody(int32_t lngCurWork, bool& result) {
  std::string url;
  com::DictionaryRef headers;
  // A failed inquiry leaves the item undone: the next run asks again.
  if (!ImageInquiryAnswered(lngCurWork)) return;
  if (GetImageDoc() == 1) {
    const std::string& pubNO = ThreadAdapterState().g_CaseInfo->PubNO();
    const ImageDocs& docs = *m_dicImageDocs;
    const auto own = std::find_if(docs.begin(), docs.end(), [&](const auto& entry) {
      return entry.first.substr(0, entry.first.find('$')) == pubNO;
    });
    const xml::Document& answer = own != docs.end() ? own->second : docs.front().second;
    const std::optional<xml::Node> clipping = answer.SelectSingleNode(
        "/ops:world-patent-data/ops:document-inquiry/ops:inquiry-result/"
        "ops:document-instance[@desc='FirstPageClipping']");
    if (clipping) {
      const std::string link = epo_ops::AttributeText(*clipping, "link");
      const std::optional<xml::Node> png =
          clipping->SelectSingleNode("ops:document-format-options/ops:document-format[text()='image/png']");
      if (png && !link.empty()) {
        url = m_strBaseUrl + link;
        headers = com::Dictionary::Create();
        headers->Add(com::Variant("Accept"), com::Variant(png->Text()));
        headers->Add(com::Variant("X-OPS-Range"), com::Variant("1"));
        headers->Add(com::Variant("Cache-Control"), com::Variant("no-cache"));
        headers->Add(com::Variant("Pragma"), com::Variant("no-cache"));
        AddTokenHeaders(*headers);
      }
    }
  }
  result = mc::DownAbstractPic(url, lngCurWork, ".png", "GET", "", headers.get());
}

}  // namespace brivo::adapters
