#pragma once
// The one base of every site adapter: the thin members that hand over to the
// engine runtime, DoWork with the class's re-login and per-run hooks, the
// work members inside the work-item frame, the members a site does not
// offer, and the class's name and member list. A site class gives its row
// of the frame tables (AdapterClass) and overrides the bodies it has.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {

// What a re-login request drops besides the login flag.
enum class ReLogin {
  kFlagOnly,     // g_bLogin only; the request object and its cookies stay
  kDropSession,  // also g_Http and g_strSessionID: the next login starts a new session
};

// How a class makes its front page.
enum class FrontPage {
  kClassOwn,       // its own DownDocFrontPage
  kMergeKept,      // merged from the first pages DownDoc kept, reused within the case
  kMergeFresh,     // merged from the first pages of a DownDoc run for the front page
  kCopyFirstPage,  // a copy of the first page file
  kNone,           // the site has none ("2")
};

// A class's row of the frame tables.
struct AdapterClass {
  std::string_view name;  // the class name, also its type name: "clsEPOServer"
  int32_t site;           // SiteEnum value
  ReLogin reLogin;
  // Work bits (wtDown...) whose members only mark their bit done.
  int32_t notOffered;
  // The public members after DoWork, in interface order.
  std::vector<std::string_view> members;
  FrontPage frontPage = FrontPage::kClassOwn;
  // Every run starts without the first pages of an earlier case.
  bool freshFirstPages = false;
};

// The work bits of the seven Down members, in interface order.
inline constexpr int32_t kDownMemberBits[] = {wtDownBasicInf, wtDownAbstractPic, wtDownLawStatus,   wtDownFamily,
                                              wtDownCited,    wtDownDoc,         wtDownDocFrontPage};
// "DownBasicInf" for wtDownBasicInf, ...; empty for other bits.
std::string_view DownMemberName(int32_t memberBit);

// The work bits a class's cases give it something to do for: the Down
// members but those it does not offer (and the front page of a class whose
// site has none), and the coded XML where the class carries DownXML.
int32_t OfferedWork(const AdapterClass& cls);
// The form of the login (Site.LoginPostData) a class's own login step uses.
struct LoginForm {
  std::string_view form;  // "KEY:SECRET (the consumer key and secret of your OPS account)"
  bool (*accepts)(std::string_view login);
  // The one form the login is stored in, before accepts reads it.
  std::string (*written)(std::string_view login);
};
// "NAME:SECRET" with both parts non-empty (split at the first colon).
bool IsNameColonSecret(std::string_view login);
// login without the white space around it (blanks of any script, tabs)
// and, split at the first colon, around its name and its secret: a pasted
// login carries them, neither part holds them.
std::string NameColonSecretTrimmed(std::string_view login);
// The form of a number a class's site takes.
struct NumberForm {
  std::string_view textId;  // the language files' words for the form
  bool (*accepts)(std::string_view number);
  // The one form the site's cases store an accepted number in; null: as typed.
  std::string (*written)(std::string_view number) = nullptr;
};

// The reasons a result list is walked only in the desktop host.
inline constexpr std::string_view kListInFrames = "its result pages sit in frames, which only the desktop host loads";
inline constexpr std::string_view kListInHostGrid = "its walk reads the desktop host's result grid";

// The User-Agent every site that sends one sends.
inline constexpr const char* kUserAgent = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)";
// A new header dictionary with the User-Agent, when headers is null.
void EnsureUserAgent(com::DictionaryRef& headers);
// Drops the thread's request object and session cookie.
void DropSession();

class SiteServerBase : public clsSiteServer {
 public:
  explicit SiteServerBase(const AdapterClass& cls) : cls_(cls) {}
  ~SiteServerBase() override;
  SiteServerBase(const SiteServerBase&) = delete;
  SiteServerBase& operator=(const SiteServerBase&) = delete;

  std::string TypeName() const override { return std::string(cls_.name); }
  std::vector<com::MemberInfo> Members() const override;
  const AdapterClass& Class() const { return cls_; }

  int32_t Init(apt::Proxy controller, const std::string& strBaseDirectory, const std::string& strAppName,
               const std::string& strVMBaseDirectory, const std::string& strUserID, const std::string& strLangCode,
               const std::string& strProxyIP, const std::string& strProxyPort) override;
  void SetProxy(const std::string& strProxyIP, const std::string& strProxyPort) override;
  void ChangeLanguage(const std::string& strLangCode) override;
  void BeginWork(int32_t lngSite, const std::string& strIPID, int32_t lngWorkType = 0,
                 apt::Proxy WebBrowserMain = {}) override;
  void DoWork() override;

  bool DownBasicInf(int32_t lngCurWork) override { return Down(wtDownBasicInf, lngCurWork); }
  bool DownAbstractPic(int32_t lngCurWork) override { return Down(wtDownAbstractPic, lngCurWork); }
  bool DownLawStatus(int32_t lngCurWork) override { return Down(wtDownLawStatus, lngCurWork); }
  bool DownPatentFamily(int32_t lngCurWork) override { return Down(wtDownFamily, lngCurWork); }
  bool DownDownPatentCiting(int32_t lngCurWork) override { return Down(wtDownCited, lngCurWork); }
  bool DownDoc(int32_t lngCurWork) override { return Down(wtDownDoc, lngCurWork); }
  bool DownDocFrontPage(int32_t lngCurWork) override { return Down(wtDownDocFrontPage, lngCurWork); }

  // Whether the class walks result lists yet (the host asks before a list
  // walk); a class without one logs and reports nothing.
  virtual bool HasListWalker() const { return false; }
  // Why only the desktop host can walk the class's result lists (pages in
  // frames, or the host's own grid); empty when any browser can.
  virtual std::string_view ListNeedsDesktopHost() const { return {}; }
  // The address fields of the Site row (URL, PageURL, LoginURL) the class
  // cannot fetch a case without; the defaults leave some of them empty.
  virtual std::vector<std::string_view> NeededSiteFields() const { return {}; }
  // The login the class's own login step reads; nullopt for a class
  // without one (the engine's login then posts the login to Site.LoginURL).
  virtual std::optional<LoginForm> OwnLoginForm() const { return std::nullopt; }
  // The form of the application numbers the class's site has; nullopt when
  // the class knows none. The host asks before storing a case.
  virtual std::optional<NumberForm> ApplicationNumberForm() const { return std::nullopt; }
  // What the base-page step asks the site for this case (address or search
  // body), for a case whose URL the driver's address step has set; empty
  // when the case's numbers give nothing to ask. nullopt for a class whose
  // step finds the case by a search of its own, so that only the download
  // can tell. The host asks before storing a case.
  virtual std::optional<std::string> CaseAddress(const CaseInfo& /*c*/) const { return std::nullopt; }
  // For a class that searches the site (CaseAddress gives nullopt): the
  // numbers its search reads, the first one it asks with first. A case of
  // other numbers would be searched with nothing, so the host refuses it.
  virtual std::vector<IPNOTypeEnum> SearchedNumbers() const { return {}; }
  // DoWork runs finished on this object, for a host that waits for a walk.
  int32_t DoWorkCount() const { return m_lngDoWorkCount; }
  // The cases the list walks since the last call met stored already (their
  // IDs, in the order met), for a host that says why a page gave none.
  std::vector<std::string> TakeListedStored();
  // The page bound a list walk stopped at since the last call, leaving a
  // next page unread; 0 when none did.
  int32_t TakeListBoundReached();
  // Whether the walk's page ended at a case table another session holds
  // (then cleared).
  bool TakeListTableHeld();
  // The rows the walk's page announced and the fewer it read there, since
  // the last call (then cleared); {0, 0} when every page gave what it said.
  std::pair<int32_t, int32_t> TakeListRowsShort();

 protected:
  // DoWork step 2: whether to log in again (default: wtNeedReLogin asked),
  // and what the class drops then besides its reLogin row.
  virtual bool NeedsReLogin();
  virtual void OnReLogin() {}
  // DoWork step 3: the class's per-run setup.
  virtual void PrepareRun() {}
  // DoWork step 4: the class's list walker.
  virtual void GetIPList();

  // The body of the Down member of memberBit, run inside the work-item
  // frame. Default: mark done when the site offers nothing for it, else the
  // item fails as not available yet.
  virtual void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result);

  // An optional member whose site work is not built yet: logged, and the
  // base page or the basic item fails with a text that says so.
  bool OptionalNotAvailable(std::string_view member);

  // The first-page files DownDoc hands to the front page (file -> title);
  // null while no DownDoc of the case left a list. The Chinese database
  // sites call it m_dicFirstPages.
  com::DictionaryRef m_dicFrontPageFiles;

 private:
  bool Down(int32_t memberBit, int32_t lngCurWork);

  const AdapterClass& cls_;
  int32_t m_lngDoWorkCount = 0;
  bool initialized_ = false;
};

}  // namespace brivo::adapters
