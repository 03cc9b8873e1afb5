#pragma once
// clsEPO_OPSServer: the adapter of the EPO Open Patent Services interface (site 11).
// It reads no HTML: it takes an access token by the client-credentials
// grant, posts the case's number to the service's epodoc paths and reads
// the XML answers by path. Its members live in files by what they hold:
// token and number service, bibliography, images, legal status and family
// with citations, documents, and the host's result grid.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/site_server_base.h"

namespace brivo::adapters {

class clsEPO_OPSServer : public SiteServerBase {
 public:
  clsEPO_OPSServer();
  std::optional<bool> LoginServer() override;
  std::optional<bool> CheckNumber() override;
  std::optional<bool> GetBasePage() override;
  // Asks the images inquiry once per case: 1 when an answer is held, -404
  // when the service says there is none (a 404, or answers listing none),
  // -1 when the inquiry failed (any other HTTP failure, no answer, an
  // answer that is not XML): then nothing is held.
  int32_t GetImageDoc();
  std::string_view ListNeedsDesktopHost() const override { return kListInHostGrid; }
  // The services' base address.
  std::vector<std::string_view> NeededSiteFields() const override { return {"URL"}; }
  // By the publication number, else by the application number.
  std::vector<IPNOTypeEnum> SearchedNumbers() const override {
    return {IPNOTypeEnum::IntPubNO, IPNOTypeEnum::IntAppNO};
  }
  std::optional<LoginForm> OwnLoginForm() const override {
    return LoginForm{"KEY:SECRET, the consumer key and secret of your OPS account", IsNameColonSecret,
                     NameColonSecretTrimmed};
  }

 protected:
  void PrepareRun() override;
  // Walks the host's own grid; brivo's browser stand-in has none, so brivo
  // list does not offer the site (HasListWalker stays false).
  void GetIPList() override;
  void DownBody(int32_t memberBit, int32_t lngCurWork, bool& result) override;

 private:
  // One images-inquiry answer: "number$index" and its document.
  using ImageDocs = std::vector<std::pair<std::string, xml::Document>>;

  void DownBasicInfBody(int32_t lngCurWork, bool& result);
  void DownAbstractPicBody(int32_t lngCurWork, bool& result);
  void DownLawStatusBody(int32_t lngCurWork);
  void DownPatentFamilyBody(int32_t lngCurWork);
  void DownDownPatentCitingBody(int32_t lngCurWork);
  void DownDocBody(int32_t lngCurWork, bool& result);

  // The legal or family answer of the case's number (its application number
  // when it has no publication number); none when the number is too short,
  // the request failed or the answer is not XML. number: the number sent.
  std::optional<xml::Document> AskByNumber(std::string_view service, std::string_view member,
                                           std::string& number) const;
  // The headers of the number, base-page, images, legal and family requests.
  com::DictionaryRef CaseHeaders() const;
  // Records why the images inquiry failed and drops what it held.
  void ImageInquiryFailed(const std::string& why);
  // False, with the failure under lngCurWork, when the inquiry failed.
  bool ImageInquiryAnswered(int32_t lngCurWork);
  // "Authorization" and "Host" when a token is held.
  void AddTokenHeaders(com::Dictionary& headers) const;

  std::string m_strBaseUrl;  // base of every request; Site.URL when empty
  std::string m_strToken;    // access token of the service
  std::string m_strHost;     // host of the token URL, sent as "Host"
  bool m_bByAppNO = false;   // the case is asked by its application number
  // Per-case working lists: image-inquiry answers (none before the first
  // inquiry of the case) and request headers. The front-page parts are the
  // frame's m_dicFrontPageFiles.
  std::optional<ImageDocs> m_dicImageDocs;
  com::DictionaryRef m_dicHeaders;
  int32_t m_lngImageDocRet = 0;  // outcome of the last images inquiry, for the debug log
  std::string m_strImageDocFailure;  // why this case's inquiry failed; empty when it did not
  WalkPacing m_pacing;           // lngTimeBegin and lngTimeEnd of the grid walker
};

}  // namespace brivo::adapters
