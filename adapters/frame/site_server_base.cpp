#include "adapters/frame/site_server_base.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "adapters/frame/answer_document.h"
#include "adapters/frame/file_check_process.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/list_walk.h"
#include "platform/text/white_space.h"

namespace brivo::adapters {

bool IsNameColonSecret(std::string_view login) {
  const std::size_t colon = login.find(':');
  return colon != std::string_view::npos && colon > 0 && colon + 1 < login.size();
}

std::string NameColonSecretTrimmed(std::string_view login) {
  login = text::TrimWhiteSpace(login);
  const std::size_t colon = login.find(':');
  if (colon == std::string_view::npos) return std::string(login);
  return std::string(text::TrimWhiteSpace(login.substr(0, colon))) + ":" +
         std::string(text::TrimWhiteSpace(login.substr(colon + 1)));
}

namespace mc = modCommon;

std::string_view DownMemberName(int32_t memberBit) {
  switch (memberBit) {
    case wtDownBasicInf:
      return "DownBasicInf";
    case wtDownAbstractPic:
      return "DownAbstractPic";
    case wtDownLawStatus:
      return "DownLawStatus";
    case wtDownFamily:
      return "DownPatentFamily";
    case wtDownCited:
      return "DownDownPatentCiting";
    case wtDownDoc:
      return "DownDoc";
    case wtDownDocFrontPage:
      return "DownDocFrontPage";
    default:
      return {};
  }
}

int32_t OfferedWork(const AdapterClass& cls) {
  int32_t offered = 0;
  for (const int32_t bit : kDownMemberBits) offered |= bit;
  offered &= ~cls.notOffered;
  if (cls.frontPage == FrontPage::kNone) offered &= ~wtDownDocFrontPage;
  if (std::ranges::find(cls.members, std::string_view("DownXML")) != cls.members.end()) offered |= wtDownXmlDoc;
  return offered;
}

void EnsureUserAgent(com::DictionaryRef& headers) {
  if (headers) return;
  headers = com::Dictionary::Create();
  headers->Add(com::Variant("User-Agent"), com::Variant(kUserAgent));
}

void DropSession() {
  AdapterState& s = ThreadAdapterState();
  s.g_Http.reset();
  s.g_strSessionID.clear();
}

SiteServerBase::~SiteServerBase() {
  // An object that never ran Init (the host asking CaseAddress) owns
  // nothing of its thread's state.
  if (!initialized_) return;
  try {
    mc::Clean();
  } catch (const std::exception&) {
    // An object that goes away has nobody left to tell.
  }
}

std::vector<com::MemberInfo> SiteServerBase::Members() const {
  std::vector<com::MemberInfo> members;
  for (const char* name : {"Init", "SetProxy", "ChangeLanguage", "BeginWork", "DoWork"})
    members.push_back({name, com::kInvokeFunction});
  for (std::string_view name : cls_.members) members.push_back({std::string(name), com::kInvokeFunction});
  return members;
}

int32_t SiteServerBase::Init(apt::Proxy controller, const std::string& strBaseDirectory, const std::string& strAppName,
                             const std::string& strVMBaseDirectory, const std::string& strUserID,
                             const std::string& strLangCode, const std::string& strProxyIP,
                             const std::string& strProxyPort) {
  initialized_ = true;
  const int32_t thread = mc::Init(std::move(controller), strBaseDirectory, strAppName, strVMBaseDirectory, strUserID,
                                  strLangCode, strProxyIP, strProxyPort);
  // A PDF the toolkit refuses for its form alone is loaded (to render it)
  // from qpdf's plain copy, made in the checker; the download stays as it
  // came. The merges read it through qpdf as it lies.
  mc::ThreadPdf(ThreadAdapterState()).SetPlainCopy(PlainPdfCopy);
  return thread;
}

void SiteServerBase::SetProxy(const std::string& strProxyIP, const std::string& strProxyPort) {
  mc::SetProxy(strProxyIP, strProxyPort);
}

void SiteServerBase::ChangeLanguage(const std::string& strLangCode) { mc::ChangeLanguage(strLangCode); }

void SiteServerBase::BeginWork(int32_t lngSite, const std::string& strIPID, int32_t lngWorkType,
                               apt::Proxy WebBrowserMain) {
  mc::BeginWork(shared_from_this(), lngSite, strIPID, lngWorkType, std::move(WebBrowserMain));
}

void SiteServerBase::DoWork() {
  // Counted however the run ends, so a waiting host always sees the end.
  struct Count {
    int32_t& n;
    ~Count() { ++n; }
  } count{m_lngDoWorkCount};
  mc::InitDoWork();
  if (NeedsReLogin()) {
    ThreadAdapterState().g_bLogin = false;
    if (cls_.reLogin == ReLogin::kDropSession) DropSession();
    OnReLogin();
  }
  if (cls_.freshFirstPages) m_dicFrontPageFiles.reset();
  PrepareRun();
  if (mc::IsWorkRequested(wtGetIPList)) {
    GetIPList();
    return;
  }
  mc::GetOneIP(*this);
}

std::vector<std::string> SiteServerBase::TakeListedStored() {
  return std::exchange(ThreadAdapterState().listedStored, {});
}

int32_t SiteServerBase::TakeListBoundReached() { return std::exchange(ThreadAdapterState().listBoundReached, 0); }

bool SiteServerBase::TakeListTableHeld() { return std::exchange(ThreadAdapterState().listTableHeld, false); }

std::pair<int32_t, int32_t> SiteServerBase::TakeListRowsShort() { return TakeRowsShort(); }

bool SiteServerBase::NeedsReLogin() { return mc::IsWorkRequested(wtNeedReLogin); }

void SiteServerBase::GetIPList() {
  runtime::Log(runtime::NowText() + ":" + std::string(cls_.name) + ":GetIPList is not available yet;SiteID:" +
               std::to_string(cls_.site) + ";QueryID:" + ThreadAdapterState().g_strQueryOrIPID);
}

void SiteServerBase::DownBody(int32_t memberBit, int32_t lngCurWork, bool& /*result*/) {
  if (memberBit == wtDownDocFrontPage && cls_.frontPage != FrontPage::kClassOwn) {
    const auto downDoc = [this](int32_t bit) { DownDoc(bit); };
    switch (cls_.frontPage) {
      case FrontPage::kMergeKept:
        FrontPageFromFirstPages(lngCurWork, m_dicFrontPageFiles, true, downDoc);
        return;
      case FrontPage::kMergeFresh:
        FrontPageFromFirstPages(lngCurWork, m_dicFrontPageFiles, false, downDoc);
        return;
      case FrontPage::kCopyFirstPage:
        FrontPageFromFirstPageFile(lngCurWork, downDoc);
        return;
      case FrontPage::kNone:
        NoFrontPage(lngCurWork);
        return;
      case FrontPage::kClassOwn:
        break;
    }
  }
  if ((cls_.notOffered & memberBit) != 0) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  NotAvailable(lngCurWork, DownMemberName(memberBit), cls_.name);
}

bool SiteServerBase::OptionalNotAvailable(std::string_view member) {
  NotAvailable(wtDownBasicInf, member, cls_.name);
  return false;
}

bool SiteServerBase::Down(int32_t memberBit, int32_t lngCurWork) {
  // A member the site does not offer answers for no file.
  const FileColumn column =
      (cls_.notOffered & memberBit) != 0 ? FileColumn::kNone : ColumnOf(memberBit, lngCurWork);
  // The case page's numbers are judged against the case's as it was.
  std::optional<HeldCase> held;
  if (memberBit == wtDownBasicInf) held.emplace(cls_.name);
  return RunWorkItem(cls_.name, DownMemberName(memberBit), lngCurWork, column,
                     [&](bool& result) { DownBody(memberBit, lngCurWork, result); });
}

}  // namespace brivo::adapters
