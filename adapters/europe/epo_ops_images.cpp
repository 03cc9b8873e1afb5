// The images inquiry of the case's publications, held for the rest of the
// case, and the abstract picture cut from the first page.

#include <algorithm>
#include <string>
#include <vector>

#include "adapters/europe/epo_ops_answers.h"
#include "adapters/europe/epo_ops_server.h"
#include "engine/adapter_runtime.h"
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

int32_t clsEPO_OPSServer::GetImageDoc() {
  AdapterState& s = ThreadAdapterState();
  try {
    if (!m_dicImageDocs) {
      m_dicImageDocs.emplace();
      if (!s.g_CaseInfo) com::Raise(com::kErrObjectNotSet, kClassName);
      const std::vector<std::string> numbers = NumbersToAsk(s.g_CaseInfo->PubNO());
      const std::string url = m_strBaseUrl + "published-data/publication/epodoc/images";
      bool answered = true;
      for (size_t i = 0; i < numbers.size() && answered; ++i) {
        answered = false;
        if (!mc::GetHtmlPage(url, "POST", numbers[i], "", false, m_dicHeaders.get(), false)) {
          m_lngImageDocRet = s.g_Http && s.g_Http->Status() == 404 ? -404 : -1;
          LogDebugLine(" GetImageDoc: THREAD:" + std::to_string(apt::CurrentThreadId()) +
                       ",ret:" + std::to_string(m_lngImageDocRet));
          break;
        }
        xml::Document doc;
        if (!epo_ops::LoadAnswer(doc, s.g_Http->ResponseText(), "GetImageDoc",
                                 ";ThreadID" + std::to_string(apt::CurrentThreadId()))) {
          m_lngImageDocRet = -2;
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
  }
  return m_dicImageDocs && !m_dicImageDocs->empty() ? 1 : -404;
}

void clsEPO_OPSServer::DownAbstractPicBody(int32_t lngCurWork, bool& result) {
  std::string url;
  com::DictionaryRef headers;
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
