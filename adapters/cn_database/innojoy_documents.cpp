/*
 * Fetches a case's document as one PDF in two steps: DocumentHandle asks the interface page for a
 * handle, and DownDoc turns it into a download address and saves the file. A failure to get the
 * handle is recorded and ends the call, while an empty handle means the site has no document. The
 * saved file goes into the first-page list and, for the plain document item, on to MergeDocument.
 */
#include "adapters/cn_database/innojoy_documents.h"

#include <string>

#include "adapters/cn_database/innojoy_actions.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::innojoy {
namespace mc = modCommon;

namespace {

constexpr const char* kPageFile = "000001.pdf";

std::string StatusText() {
  const auto& http = ThreadAdapterState().g_Http;
  return http ? std::to_string(http->Status()) + ";statusText:" + http->StatusText() : std::string(";statusText:");
}

// The download page's handle of the case's document; none after a failure,
// which is recorded; empty when the site has no document.
std::optional<std::string> DocumentHandle(int32_t lngCurWork) {
  const AdapterState& s = ThreadAdapterState();
  const CaseKeys keys = ReadCaseKeys();
  const com::DictionaryRef headers = com::Dictionary::Create();
  // The Referer names the site's download page for this same case, not the interface page the
  // request goes to.
  headers->Add(com::Variant("Referer"),
               com::Variant(CaseServer(kWebHost) + "/SearchResult/DownLoad.htm?db=" + keys.db + "&dn=" + keys.dn));
  if (!SendAction(DownloadBody(keys), headers.get())) {
    mc::AddErrInfo(lngCurWork, s.Err_GetPageDataSend + ", strDocUrl:" + InterfaceAddress() + "Status:" + StatusText());
    return std::nullopt;
  }
  const com::DictionaryRef reply = ReadReply();
  if (!reply) {
    mc::AddErrInfo(lngCurWork, s.Err_GetPageDataSend + "Status 1:" + StatusText());
    return std::nullopt;
  }
  const com::Variant* returned = reply->Find(com::Variant("ReturnValue"));
  // A missing or empty ReturnValue counts as success, as does 0; another number is a refusal,
  // recorded with the site's own ErrorInfo.
  if (returned && !returned->IsEmpty() && returned->ToInt32() != 0) {
    const com::Variant* why = reply->Find(com::Variant("ErrorInfo"));
    mc::AddErrInfo(lngCurWork, s.Err_GetPageDataSend + ", ErrorInfo:" + (why ? why->ToString() : std::string()) +
                                   "Status 2:" + StatusText());
    return std::nullopt;
  }
  const com::Variant* option = reply->Find(com::Variant("Option"));
  return option && !option->IsNull() ? option->ToString() : std::string();
}

}  // namespace

void DownDoc(int32_t lngCurWork, com::DictionaryRef& firstPages, bool& result) {
  // The first-page list survives the call only with its one page: a failed
  // download must not read as a document without pages.
  FirstPagesHandOver handOver(firstPages);

  const auto handle = DocumentHandle(lngCurWork);
  if (!handle) return;
  if (handle->empty()) {
    NoDocument();
    return;
  }
  const std::string address = ServerRoot() + "Client/Download.aspx?filename=" + *handle;
  const CaseFolders folders = MakeCaseFolders();
  korm::clsFileSystem& fs = ThreadFiles();
  const com::DictionaryRef pageFiles = com::Dictionary::Create();
  // Created only once a handle is there, so the earlier returns leave handOver without a new list
  // or a document count.
  handOver.firstPages = com::Dictionary::Create();
  handOver.documents = 1;
  // A false answer stops the item before the file is fetched.
  if (!ReportPageProgress(lngCurWork, 1, 1)) {
    result = false;
    return;
  }
  const std::string pageFile = fs.BuildPath(folders.pages, kPageFile);
  if (FetchPageFile(lngCurWork, pageFile, [&](const std::string& file) {
        return mc::GetPageData(lngCurWork, address, file, "GET", "", nullptr, nullptr);
      })) {
    pageFiles->Add(com::Variant(pageFile), com::Variant(kPageFile));
    handOver.firstPages->Add(com::Variant(pageFile), com::Variant(kPageFile));
  }
  // Equality, not a bit test: a run for another item, or for several bits at once, keeps the page
  // file and the first-page list but merges nothing.
  if (lngCurWork != wtDownDoc || pageFiles->Count() != 1) return;
  MergeDocument(wtDownDoc, *pageFiles);
}

}  // namespace brivo::adapters::innojoy
