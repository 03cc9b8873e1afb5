#include "adapters/us_commonwealth/google_server.h"

#include "adapters/frame/case_objects.h"
#include "adapters/frame/front_page.h"
#include "adapters/us_commonwealth/google_bibliography.h"
#include "adapters/us_commonwealth/google_page.h"
#include "adapters/us_commonwealth/google_result_list.h"
#include "adapters/us_commonwealth/google_sections.h"
#include "adapters/us_commonwealth/single_file_documents.h"
#include "adapters/frame/documents.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

const AdapterClass kClass{"clsGoogleServer",
                          250,
                          ReLogin::kFlagOnly,
                          wtDownFamily,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeKept,
                          true};

// A link of the case page as an address on the site's server.
std::string SiteAddress(std::string link) {
  const auto& site = ThreadAdapterState().g_Site;
  if (!site) com::Raise(com::kErrObjectNotSet, "g_Site");
  clsBllMain::GetFullUrl(link, site->URL());
  return link;
}


}  // namespace

clsGoogleServer::clsGoogleServer() : SiteServerBase(kClass) {}

// The case page is named by the case's own number alone.
std::optional<std::string> clsGoogleServer::CaseAddress(const CaseInfo& c) const {
  if (c.IPNO().empty()) return std::string();
  return "/patents/" + c.IPNO() + "?cl=en&hl=en";
}

std::optional<bool> clsGoogleServer::GetBasePage() {
  try {
    AdapterState& s = ThreadAdapterState();
    const std::string path = CaseAddress(ThreadCase()).value_or("");
    if (path.empty()) {
      runtime::Log(std::string(kClass.name) + ": GetBasePage: the case has no number (IPNO) to name its page");
      return false;
    }
    if (!mc::GetHtmlPage(SiteAddress(path), "GET", "", "", false, dicRequestHeaders.get(), false)) return false;
    html::Document& page = mc::HtmlDoc();
    page.Write(s.g_Http->ResponseText());
    const std::optional<int32_t> layout = google::PageLayout(page);
    if (!layout) return false;
    if (*layout == google::kMetadata) lngPageLayout = google::kMetadata;
    return true;
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass.name));
    return false;
  }
}

// Every run without a login starts a new session, also after a proxy
// change or a failed login.
void clsGoogleServer::PrepareRun() {
  if (!ThreadAdapterState().g_bLogin) DropSession();
  lngPageLayout = 0;
  EnsureUserAgent(dicRequestHeaders);
}

void clsGoogleServer::GetIPList() { WalkGoogleResults(m_ResultListPacing); }

void clsGoogleServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      google::ReadBibliography(mc::HtmlDoc(), lngPageLayout, ThreadCase());
      result = FinishBasicInf(lngCurWork);
      return;
    case wtDownLawStatus:
      if (lngPageLayout == google::kInternational) google::ReadLegalEvents(mc::HtmlDoc(), ThreadCase());
      mc::SetWorkDone(lngCurWork);
      return;
    case wtDownCited:
      if (lngPageLayout == google::kInternational) google::ReadCitations(mc::HtmlDoc(), ThreadCase());
      mc::SetWorkDone(lngCurWork);
      return;
    case wtDownAbstractPic: DownAbstractPicture(lngCurWork, result); return;
    case wtDownDoc: DownDocument(lngCurWork, result); return;
    default: SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

void clsGoogleServer::DownAbstractPicture(int32_t lngCurWork, bool& result) {
  std::string address;
  if (lngPageLayout == google::kInternational) {
    const html::Document& page = mc::HtmlDoc();
    if (const auto thumbnail = google::FirstOfClass(google::Root(page, lngPageLayout), "patent-thumbnail")) {
      // The link's target is the drawing; the image inside it is a small copy.
      if (const auto link = thumbnail->GetElementsByTagName("A").Item(0))
        address = SiteAddress(link->GetAttribute("href").value_or(""));
    }
  }
  result = mc::DownAbstractPic(address, lngCurWork, "", "GET", "", dicRequestHeaders.get());
}

void clsGoogleServer::DownDocument(int32_t lngCurWork, bool& result) {
  FirstPagesHandOver handOver(m_dicFrontPageFiles);
  const auto link = mc::HtmlDoc().GetElementById("appbar-download-pdf-link");
  const std::string address =
      link ? SiteAddress(std::string(TrimBlanks(link->GetAttribute("href").value_or("")))) : std::string();
  if (address.empty()) {
    NoDocument();
    return;
  }
  const std::string downloadFolder = MakeCaseFolders().download;
  const std::string pagesFolder = CasePagesFolder(downloadFolder);
  const auto files = com::Dictionary::Create();
  if (!FetchDocumentFiles(lngCurWork, {{address, "000001.pdf", "000001.pdf"}}, pagesFolder,
                          dicRequestHeaders.get(), *files)) {
    result = false;
    return;
  }
  handOver.firstPages = files;
  handOver.documents = 1;
  AssembleDocument(lngCurWork, *files, 1, downloadFolder);
}

}  // namespace brivo::adapters
