#include "adapters/us_commonwealth/patentlens_server.h"

#include "adapters/frame/answer_document.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/front_page.h"
#include "adapters/us_commonwealth/patentlens_case_page.h"
#include "adapters/us_commonwealth/patentlens_documents.h"
#include "adapters/us_commonwealth/patentlens_result_list.h"
#include "adapters/us_commonwealth/single_file_documents.h"
#include "adapters/frame/documents.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

const AdapterClass kClass{"clsPatentLensServer",
                          240,
                          ReLogin::kDropSession,
                          wtDownAbstractPic | wtDownLawStatus | wtDownFamily | wtDownCited,
                          {"GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus", "DownPatentFamily",
                           "DownDownPatentCiting", "DownDoc", "DownDocFrontPage"},
                          FrontPage::kMergeFresh};



}  // namespace

clsPatentLensServer::clsPatentLensServer() : SiteServerBase(kClass) {}

std::optional<std::string> clsPatentLensServer::CaseAddress(const CaseInfo& c) const { return patentlens::CaseAddress(c); }

std::optional<bool> clsPatentLensServer::GetBasePage() {
  try {
    const std::string address = patentlens::CaseAddress(ThreadCase());
    if (address.empty()) return false;
    if (!mc::GetHtmlPage(address, "GET", "", "", false, nullptr, false)) return false;
    mc::HtmlDoc().Write(patentlens::WithoutRedirect(ThreadAdapterState().g_Http->ResponseText()));
    return true;
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClass.name));
    return false;
  }
}

void clsPatentLensServer::GetIPList() { WalkPatentLensResults(m_ResultListPacing); }

void clsPatentLensServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf: DownBasic(lngCurWork, result); return;
    case wtDownDoc: DownDocument(lngCurWork, result); return;
    default: SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

void clsPatentLensServer::DownBasic(int32_t lngCurWork, bool& result) {
  patentlens::ReadHeading(mc::HtmlDoc(), ThreadCase());
  patentlens::ReadDefinitions(ThreadCommon(), mc::HtmlDoc(), ThreadCase());
  if (!PageNamesTheCase()) {
    result = false;
    return;
  }
  mc::SetWorkDone(lngCurWork);
  if (!mc::IsWorkRequested(wtSaveHtmlPage)) return;
  // The saved page is the fetched one, its redirect turned off byte for byte.
  const AdapterState& s = ThreadAdapterState();
  if (!s.g_Http) com::Raise(com::kErrObjectNotSet, "g_Http");
  std::vector<uint8_t> page = s.g_Http->ResponseBody();
  const std::string redirect = "window.location.pathname = ";
  const std::string none = "none=";
  const std::vector<uint8_t> find(redirect.begin(), redirect.end());
  const std::vector<uint8_t> replacement(none.begin(), none.end());
  mc::ReplaceBytes(&page, &find, &replacement);
  if (!mc::SaveHtmlPageBytes(page)) result = false;
}

void clsPatentLensServer::DownDocument(int32_t lngCurWork, bool& result) {
  korm::clsCommonMain& common = ThreadCommon();
  const std::optional<std::string> number = patentlens::CaseNumber(common, ThreadCase().URL());
  if (!number) return;
  const std::string imagePageAddress = patentlens::ImagePageAddress(*number);
  if (!mc::GetHtmlPage(imagePageAddress, "GET", "", "", false, nullptr, false)) return;
  const std::string downloadFolder = MakeCaseFolders().download;
  const std::string pagesFolder = CasePagesFolder(downloadFolder);
  const auto found =
      patentlens::FindDocuments(common, ThreadAdapterState().g_Http->ResponseText(), imagePageAddress);
  if (!found) return;
  if (found->empty()) {
    NoDocument();
    return;
  }
  std::vector<CaseDocument> documents;
  for (const auto& [address, label] : *found)
    documents.push_back({address, std::to_string(documents.size()) + "00001.pdf", label + "_1.pdf"});
  const auto files = com::Dictionary::Create();
  // The front page takes the first pages only when every document gave one.
  FirstPagesHandOver handOver(m_dicFrontPageFiles);
  handOver.firstPages = files;
  handOver.documents = documents.size();
  if (!FetchDocumentFiles(lngCurWork, documents, pagesFolder, nullptr, *files)) {
    result = false;
    return;
  }
  AssembleDocument(lngCurWork, *files, documents.size(), downloadFolder);
}

}  // namespace brivo::adapters
