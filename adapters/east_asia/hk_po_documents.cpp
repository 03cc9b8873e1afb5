#include "adapters/east_asia/hk_po_documents.h"

#include <optional>
#include <string>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/east_asia/hk_po_register.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"
#include "adapters/frame/documents.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::hkpo {
namespace mc = modCommon;
using eastasia::FirstGroup;

namespace {

std::string SearchBody(const std::string& pubNO) {
  return "STYPE=S&RTYPE=M&LANG=zh_TW&SUBQUERYLEVEL=&SOAPQC=&AP_REC_TYPE=&AH_INT_NO=&AH_INT_NO=&AP_HKRR_PUB_NO=" +
         pubNO + "&AP_HKRR_PUB_NO=" + pubNO +
         "&AC_NAME=&AC_NAME_SM=9&TL_DESC=&TL_DESC_SM=9&AG_NAME=&AG_NAME_SM=9&AP_FILING_D=&AP_FILING_D=";
}

// The links of the published document row of the result table; none without one.
// Every request asks for the Chinese pages (LANG=zh_TW), so the row has its
// Chinese label.
std::optional<html::NodeList> DocumentLinks(const html::Node& table) {
  const html::NodeList rows = table.Rows();
  for (int32_t r = 6; r < rows.Length(); ++r) {
    const html::Node row = *rows.Item(r);
    if (row.Cells().Length() != 3) continue;
    const std::string label = eastasia::CellText(row, 1);
    if (label != "說明書:") continue;
    return row.Cells().Item(2)->GetElementsByTagName("A");
  }
  return std::nullopt;
}

}  // namespace

void DownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& frontPageFiles) {
  FirstPagesHandOver handOver(frontPageFiles);
  const CaseFolders folders = MakeCaseFolders();
  const std::string searchPage = SearchPage();
  const std::string pubNO = ThreadCase().PubNO();
  if (!mc::GetHtmlPage(searchPage, "POST", SearchBody(pubNO), "", false, nullptr, false)) return;
  auto results = FirstGroup(eastasia::LastResponseText(), "\\<frame.*?src=\"(.*?)\".*?name=\"main\".*?\\>");
  if (!results) return;
  std::string address = ReplaceText(ReplaceText(*results, "&amp;", "&"), "searching.jsp", "fssr01110.jsp");
  if (!mc::GetHtmlPage(eastasia::FullUrl(address, searchPage), "GET", "", "", true, nullptr, false)) return;
  const auto table = GetPubNoTable(*ThreadAdapterState().g_HtmlDoc);
  if (!table) com::Raise(com::kErrObjectNotSet, "objTable");
  const auto links = DocumentLinks(*table);
  if (!links || links->Length() == 0) {
    NoDocument();
    return;
  }
  handOver.documents = static_cast<std::size_t>(links->Length());
  handOver.firstPages = com::Dictionary::Create();
  com::Dictionary& files = *handOver.firstPages;
  int32_t found = 0;
  for (const html::Node& link : *links) {
    const int32_t j = found;
    const auto document = FirstGroup(link.GetAttribute("href").value_or(""), "openDoc\\('(.*?)'\\)");
    if (!document) return;
    if (!mc::GetHtmlPage(eastasia::FullUrl("fssr01300_top.jsp?LANG=zh_TW&" + *document, searchPage), "GET", "", "",
                         false, nullptr, false))
      return;
    const auto fileID =
        FirstGroup(eastasia::LastResponseText(), "replace\\(\"downloading\\.jsp\\?LANG=zh_TW&FILE_ID=(.*?)\"\\);");
    if (!fileID) return;
    ++found;
    if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(files.Count()) + 1, found)) {
      result = false;
      return;
    }
    eastasia::ListPageFile(lngCurWork, DocumentPdfPrefix() + *fileID + ".pdf",
                           ThreadFiles().BuildPath(folders.pages, eastasia::DocumentFileName(j)),
                           Trimmed(link.InnerText()) + "_1.pdf", files);
  }
  eastasia::MergeWhenWhole(lngCurWork, files, found, folders.download);
}

}  // namespace brivo::adapters::hkpo
