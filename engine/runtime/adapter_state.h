#pragma once
// The module state of one engine thread (an adapter's, the controller's or a
// worker's): context objects, the current site and case, the work bits, the
// HTTP session, the case-folder settings and the localized texts. Every
// thread has its own copy and nothing in it is shared, so it needs no lock.
//
// Reach it with ThreadAdapterState() from anywhere on the thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bll/bll_main.h"
#include "bll/entities/case_info.h"
#include "bll/entities/site.h"
#include "common/common_main.h"
#include "dal/dal_main.h"
#include "dal/helper/db_helper.h"
#include "platform/apartment/proxy.h"
#include "platform/apartment/thread_host.h"
#include "engine/files/cache_file.h"
#include "engine/files/download_settings.h"
#include "engine/gdi_plus.h"
#include "platform/com/dictionary.h"
#include "platform/com/variant.h"
#include "platform/db/session_keeper.h"
#include "platform/html/document.h"
#include "platform/http/request.h"
#include "platform/pdf/toolkit.h"
#include "platform/xml/document.h"

namespace brivo {

// The language keys the engine loads into its text globals, one field each.
// clang-format off
#define BRIVO_ENGINE_TEXT_KEYS(X)                                                                   \
  X(WN_ConnectToServer) X(WN_DownBasicInf) X(WN_DownAbstractPic) X(WN_DownLawStatus)                  \
  X(WN_DownFamily) X(WN_DownCited) X(WN_DownDoc) X(WN_DownDocFrontPage) X(WN_SaveHtmlPage)            \
  X(WN_DownXmlDoc) X(WN_GetIPList)                                                                    \
  X(Err_DownBasicPage) X(Err_SaveIP) X(Err_SaveIPStaus) X(Err_LoginServer) X(Err_GetPageDataReturn)   \
  X(Err_GetPageDataReturnZeroByte) X(Err_SaveToFile) X(Err_GetPageDataSend) X(Err_GetHtmlPageSend)    \
  X(Err_Download) X(Err_ConvertImageToPDF) X(Err_GetOneIP) X(Err_CheckIPExistSkip)                    \
  X(Err_CheckIPExistRepeat) X(Err_SaveIPToDic) X(Err_ParsingFormat) X(Err_IPNotExist)                 \
  X(Err_IPBePaused) X(Err_IPBeFinished) X(WN_NoAnswerRetry) X(Err_LoginRefused)  \
  X(Err_DiskFull) X(Err_ReadOnlyFileSystem) X(Err_AnswerAnotherDocument)
// clang-format on

#define BRIVO_ENGINE_TEXT_FIELD(key) std::string key;

// The page document of a case: an HTML page, or an XML document on the
// sites that answer in XML (EPO_OPS). Empty until the first login step.
using PageDocument = std::variant<std::monostate, html::Document, xml::Document>;

struct AdapterState {
  // ---- Set by Init -----------------------------------------------------------------
  apt::Proxy g_Controller;  // receiver of Report: the worker, or the parent adapter
  bool g_bOtherSite = false;    // runs as another adapter's other-site helper
  korm::CommonMainRef g_Common;
  // Set by the first data access: the thread opens each database file once
  // while it works. Ends after the data access below.
  std::optional<db::SessionKeeper> g_SessionKeeper;
  std::shared_ptr<korm::dal::clsDalMain> g_Dal;
  korm::dal::DBHelperPtr g_DefaultDBHelper;
  std::shared_ptr<clsBllMain> g_Bll;
  korm::dal::DBHelperPtr g_CaseInfoDBHelper;
  // The file databases whose session this thread opened and keeps open
  // while it works (closed by Clean, or with the thread's state).
  std::vector<korm::dal::RelationalDatabaseRef> g_HeldDatabases;
  std::shared_ptr<clsGDIPlus> g_GDIPlus;
  std::shared_ptr<pdf::PdfToolkit> g_Pdf;
  // The download work bits in the order the per-case driver runs them.
  std::array<int32_t, 7> g_WorkOrder{};
  std::string g_strProxyIP;    // the host's global proxy
  std::string g_strProxyPort;
  com::DictionaryRef g_SiteProxyDic;  // site number -> clsSiteProxy, for sites with their own proxies

  // ---- The current work --------------------------------------------------------------
  int32_t g_lngSite = 0;
  std::string g_strQueryOrIPID;  // case ID, or the query's ID in list mode
  int32_t g_lngWorkType = 0;     // requested enumWorkType bits
  apt::Proxy g_WebBrowserMain;  // the host's browser (list mode)
  int32_t g_lngTimerID = 0;  // pending DoWork timer; 0 when none
  int32_t g_ret = 0;         // work bits done for the current case
  // The process's count of calls its database server failed
  // (db::ServerAwayFailures) when the current case began.
  uint64_t g_serverAwayAtStart = 0;
  bool g_bOtherSiteDone = true;
  std::shared_ptr<Site> g_Site;  // null, or the record of g_lngSite
  std::shared_ptr<apt::ThreadHost> g_OtherSite;  // holder of the other-site helper adapter; null when none
  std::shared_ptr<CaseInfo> g_CaseInfo;
  // Tick count at the end of the previous case's pause; 0 before the first.
  uint32_t g_lngLastFinishTick = 0;
  // The IDs of the listed cases a list walk found stored for its site
  // already, so that neither stored nor reported them; the host takes them.
  std::vector<std::string> listedStored;
  // The page bound a list walk stopped at with a next page left unread,
  // since the host last asked; 0 when none.
  int32_t listBoundReached = 0;
  // Whether a list walk's page ended at a case table another database
  // session holds so that it cannot be read, since the host last asked.
  bool listTableHeld = false;

  // ---- HTTP session (time-outs in milliseconds) ----------------------------------------
  int32_t g_lngResolveTimeout = 0;
  int32_t g_lngConnectTimeout = 120000;
  int32_t g_lngSendTimeout = 120000;
  int32_t g_lngReceiveTimeout = 120000;
  // The thread's only request object; dropping it (reset) starts a new
  // session with new cookies at the next login step.
  std::unique_ptr<http::Request> g_Http;
  PageDocument g_Doc;
  std::optional<html::Document> g_HtmlDoc;
  bool g_bLogin = false;
  // Why the site refused this case's login (its own words); empty when it did not.
  std::string g_strLoginRefused;
  // The case's base page was refused as an answer about another document;
  // its error text says so in place of the base page's status line.
  bool g_bAnswerRefused = false;
  std::string g_strSessionID;
  std::string g_strCurProxyIP;  // proxy in force for the current case; empty = none named
  std::string g_strCurProxyPort;

  // ---- Case-folder settings ----------------------------------------------------------
  // The settings from IPDownloadFiles, ElecBaseDir and DFCacheDays.
  DownloadSettings g_DownloadSettings = [] {
    DownloadSettings unread;
    unread.g_lngDFCacheDays = -1;
    return unread;
  }();
  // Whether a file found on disk passes the check a fresh download gets
  // (the process's, the adapter frame's checker); unset, no file on disk
  // counts as fetched.
  CachedFileCheck g_CachedFileCheck = ProcessCachedFileCheck();

  // ---- Localized texts, one per language key -------------------------------------------
  BRIVO_ENGINE_TEXT_KEYS(BRIVO_ENGINE_TEXT_FIELD)
};

#undef BRIVO_ENGINE_TEXT_FIELD

// The calling thread's state, created empty on first use.
AdapterState& ThreadAdapterState();

// Drops the calling thread's state and starts an empty one (tests).
void ResetThreadAdapterState();

}  // namespace brivo
