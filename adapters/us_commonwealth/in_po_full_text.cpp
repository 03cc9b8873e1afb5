#include "adapters/us_commonwealth/in_po_full_text.h"

#include <string>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/work_item.h"
#include "adapters/us_commonwealth/in_po_site.h"
#include "platform/fd/file_beside.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::inpo {
namespace mc = modCommon;

namespace {

constexpr const char* kTitle = "Specification";
constexpr const char* kPageFile = "000001.htm";
// A label of this many characters or fewer says the office has no full text.
constexpr std::size_t kNoFullTextLength = 10;

}  // namespace

void DownFullText(int32_t lngCurWork, bool& result) {
  AdapterState& s = ThreadAdapterState();
  const korm::clsFileSystem& fs = *ThreadCommon().g_fsN();
  const CaseFolders folders = MakeCaseFolders();
  const std::string& downFolder = folders.download;
  const std::string& pagesFolder = folders.pages;
  const std::string url = Address("/patentsearch/GrantedSearch/completeSpecification.aspx?ID=" + EncodedAppNO());

  if (!ReportPageProgress(lngCurWork, 1, 1)) {
    result = false;
    return;
  }
  if (!mc::GetHtmlPage(url, "GET", "", "", true, nullptr, false)) return;
  const html::Document& page = ThreadHtmlDoc();
  const auto label = page.GetElementById("ContentPlaceHolder1_lblCompleteSpecification");
  const auto table = page.GetElementsByTagName("TABLE").Item(0);
  if (!label || !table) return;
  if (text::Utf16Length(label->InnerText()) <= kNoFullTextLength) {
    ThreadCase().SetDocStatusID("2");
    mc::SetWorkDone(lngCurWork);
    return;
  }
  if (plat::WriteFileBeside(fs.BuildPath(pagesFolder, kPageFile), s.g_Http->ResponseBody()) != 0) {
    mc::AddErrInfo(lngCurWork, s.Err_SaveToFile);
    return;
  }
  // A document that could not be made is no document: the bit stays undone.
  if (!mc::AddHtmlTexttoPDF(table->InnerHTML(), kTitle, fs.BuildPath(downFolder, s.g_DownloadSettings.g_strDocFile)))
    return;
  ClaimFile(lngCurWork, FileColumn::kDocument);
}

}  // namespace brivo::adapters::inpo
