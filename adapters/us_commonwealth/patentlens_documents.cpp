#include "adapters/us_commonwealth/patentlens_documents.h"

#include "bll/case_hosts.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::patentlens {
namespace mc = modCommon;

namespace {

constexpr HostSetting kImageServer{"PatentLensImageServer", "http://www.patentlens.net"};
constexpr std::string_view kDocumentPattern = "(getimage/.*&page=all)";

// The whole-document address a page names, resolved against the image
// server's page; none when it names none.
std::optional<std::string> DocumentIn(korm::clsCommonMain& common, const std::string& page,
                                      const std::string& imagePageAddress) {
  std::string link;
  if (!common.RegMatch(page, kDocumentPattern, link)) return std::nullopt;
  clsBllMain::GetFullUrl(link, imagePageAddress);
  return link;
}

bool Listed(const DocumentList& list, const std::string& address) {
  for (const auto& entry : list)
    if (entry.first == address) return true;
  return false;
}

}  // namespace

std::optional<std::string> CaseNumber(korm::clsCommonMain& common, const std::string& caseUrl) {
  std::string number;
  if (common.RegMatch(caseUrl, R"(\?patnums=(.*)[&$])", number)) return number;
  // A stored case address ends right after its number.
  if (common.RegMatch(caseUrl, R"(\?patnums=(.*)$)", number)) return number;
  return std::nullopt;
}

std::string ImagePageAddress(const std::string& number) {
  return CaseServer(kImageServer) + "/imageserver/showimage.html?patent=" + number;
}

std::optional<DocumentList> FindDocuments(korm::clsCommonMain& common, const std::string& imagePage,
                                          const std::string& imagePageAddress) {
  DocumentList documents;
  if (auto document = DocumentIn(common, imagePage, imagePageAddress)) {
    documents.emplace_back(*document, "1");
    return documents;
  }
  if (imagePage.find("<a href='getimage.html") == std::string::npos) return documents;

  AdapterState& s = ThreadAdapterState();
  if (!s.g_HtmlDoc) s.g_HtmlDoc.emplace();
  s.g_HtmlDoc->Write(imagePage);
  DocumentList links;
  for (const html::Node& a : s.g_HtmlDoc->GetElementsByTagName("a")) {
    std::string href = a.GetAttribute("href").value_or("");
    const std::string label(TrimBlanks(a.InnerText()));
    if (href.find("getimage.html") == std::string::npos || label.empty()) continue;
    clsBllMain::GetFullUrl(href, imagePageAddress);
    if (!Listed(links, href)) links.emplace_back(href, label);
  }
  for (const auto& [address, label] : links) {
    if (!mc::GetHtmlPage(address, "GET", "", "", false, nullptr, false)) return std::nullopt;
    if (auto document = DocumentIn(common, s.g_Http->ResponseText(), imagePageAddress))
      documents.emplace_back(*document, label);
  }
  return documents;
}

}  // namespace brivo::adapters::patentlens
