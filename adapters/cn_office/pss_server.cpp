/*
 * Connects the site's pieces to the adapter frame. Lookup and base page run behind an error trap,
 * DownBody sends each work bit to its reader, and the list walk keeps its pacing in the object.
 * Documents and front pages are handed to a helper adapter, whose reports come back through
 * Report.
 */
#include "adapters/cn_office/pss_server.h"

#include "adapters/cn_office/pss_assistant_tools.h"
#include "adapters/cn_office/pss_case_page.h"
#include "adapters/cn_office/pss_result_list.h"
#include "adapters/cn_office/pss_site.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

const AdapterClass kClass{pss::kClassName,
                          2,
                          ReLogin::kDropSession,
                          0,
                          {"GetIPUrl", "GetBasePage", "DownBasicInf", "DownAbstractPic", "DownLawStatus",
                           "DownPatentFamily", "DownDownPatentCiting", "DownDoc", "DownDocFrontPage", "Report"}};

// The bits the EPO_OPS helper takes over: documents, front page, the
// document modes and the cache switch.
constexpr int32_t kHelperBits = 0xF03000;
constexpr int32_t kEpoOpsSite = 11;

template <class F>
std::optional<bool> Trapped(std::string_view member, F&& f) {
  // Only COM errors become a logged false; other exceptions pass through to the caller.
  try {
    return f();
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, member, kClass.name));
    return false;
  }
}

}  // namespace

clsPSSServer::clsPSSServer() : SiteServerBase(kClass) {}

std::optional<bool> clsPSSServer::GetIPUrl() { return Trapped("GetIPUrl", pss::LookUpCase); }

std::optional<std::string> clsPSSServer::CaseAddress(const CaseInfo& c) const { return pss::CaseAsk(c); }

std::optional<bool> clsPSSServer::GetBasePage() { return Trapped("GetBasePage", pss::FetchAbstractPage); }

void clsPSSServer::Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet, int32_t& lngWorkType,
                          const std::string& strStatus) {
  // A status report addressed to itself has nowhere further to go.
  if (lngSite != mc::kOtherSiteFinal) {
    const apt::Proxy& controller = ThreadAdapterState().g_Controller;
    // shared_from_this needs the object to be owned by a shared_ptr, here and in DownByHelper.
    if (controller && controller.Is(apt::Proxy::Of(shared_from_this()))) return;
  }
  mc::OnOtherSiteReport(lngSite, strIPDicOrIPID, lngRet, lngWorkType, strStatus);
}

void clsPSSServer::GetIPList() { pss::WalkResultList(m_ResultListPacing); }

void clsPSSServer::DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) {
  switch (memberBit) {
    case wtDownBasicInf:
      pss::ReadBibliography(lngCurWork, result);
      return;
    case wtDownAbstractPic:
      pss::DownFigure(lngCurWork, result);
      return;
    case wtDownLawStatus:
      // The three table tools get no result parameter, so result keeps the caller's value.
      pss::DownLawStatus(lngCurWork);
      return;
    case wtDownFamily:
      pss::DownFamily(lngCurWork);
      return;
    case wtDownCited:
      pss::DownCitations(lngCurWork);
      return;
    default:
      SiteServerBase::DownBody(memberBit, lngCurWork, result);
  }
}

// No file-status epilogue: the helper's final report sets the statuses and
// marks the items done; without it they stay undone.
bool clsPSSServer::DownByHelper(std::string_view member, int32_t lngCurWork) {
  return RunWorkItem(kClass.name, member, lngCurWork, FileColumn::kNone, [&](bool&) {
    // Passes on the helper's share of the thread's whole work type, not just lngCurWork: 0x1003
    // becomes 0x1000. The body leaves its own result flag untouched.
    mc::BeginOtherSite(kEpoOpsSite, ThreadAdapterState().g_lngWorkType & kHelperBits, shared_from_this());
  });
}

}  // namespace brivo::adapters
