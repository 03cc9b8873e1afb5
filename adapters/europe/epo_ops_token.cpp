// The access token of the service (client-credentials grant) and its number
// service, which turns an office's own number into the epodoc form.

#include <string>
#include <vector>

#include "adapters/europe/epo_ops_answers.h"
#include "adapters/europe/epo_ops_server.h"
#include "adapters/frame/replace_text.h"
#include "adapters/frame/case_objects.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr const char* kClassName = "clsEPO_OPSServer";

// Only a lower-case "http:" is taken for the plain scheme; every spelling of
// it then becomes the secure one.
void ToSecureScheme(std::string& url) {
  if (url.find("http:") == std::string::npos) return;
  std::string out;
  for (size_t i = 0; i < url.size();) {
    if (i + 5 <= url.size() && text::EqualsIgnoreCase(std::string_view(url).substr(i, 5), "http:")) {
      out += "https:";
      i += 5;
    } else {
      out += url[i++];
    }
  }
  url = std::move(out);
}

}  // namespace

std::optional<bool> clsEPO_OPSServer::LoginServer() {
  AdapterState& s = ThreadAdapterState();
  // No site record: no credentials either.
  const std::string credentials = s.g_Site ? s.g_Site->LoginPostData() : std::string();
  if (credentials.empty() || !m_strToken.empty()) return true;

  std::string tokenUrl = m_strBaseUrl;
  tokenUrl = ReplaceText(std::move(tokenUrl), "rest-services/", "auth/accesstoken");
  ToSecureScheme(tokenUrl);

  auto headers = com::Dictionary::Create();
  headers->Add(com::Variant("Content-Type"), com::Variant("application/x-www-form-urlencoded"));
  const std::vector<uint8_t> bytes(credentials.begin(), credentials.end());
  headers->Add(com::Variant("Authorization"), com::Variant("Basic " + modSearch::EncodeBase64(bytes)));
  ThreadCommon().RegMatch(tokenUrl, "https?://(.*?)/", m_strHost);
  if (!m_strHost.empty()) headers->Add(com::Variant("Host"), com::Variant(m_strHost));

  if (!mc::GetHtmlPage(tokenUrl, "POST", "grant_type=client_credentials", "", false, headers.get(), false)) {
    mc::NoteLoginRefusal();  // a key or secret the service does not take
    return false;
  }
  const com::ObjectRef parsed = modJSON::ParseJSON(s.g_Http->ResponseText());
  const auto answer = std::dynamic_pointer_cast<com::Dictionary>(parsed);
  const std::string errors = modJSON::GetParseErrors();
  if (!errors.empty() || !answer) {
    runtime::Log(ThreadCommon().GetErrString1(errors, "LoginServer", kClassName));
    return false;
  }
  const com::Variant* token = answer->Find(com::Variant("access_token"));
  if (token == nullptr) return false;
  m_strToken = token->ToString();
  ToSecureScheme(m_strBaseUrl);
  return true;
}

std::optional<bool> clsEPO_OPSServer::CheckNumber() {
  AdapterState& s = ThreadAdapterState();
  try {
    if (!s.g_CaseInfo) com::Raise(com::kErrObjectNotSet, kClassName);
    CaseInfo& c = ThreadCase();
    const std::string url = m_strBaseUrl + "number-service/publication/original/epodoc";
    if (text::Utf16Length(c.PubNO()) < 2) return false;
    // The service refuses a request without the token the adapter holds.
    const com::DictionaryRef headers = CaseHeaders();
    if (!mc::GetHtmlPage(url, "POST", c.PubNO(), "", false, headers.get(), false)) return false;
    xml::Document doc;
    if (!epo_ops::LoadAnswer(doc, s.g_Http->ResponseText(), "CheckNumber")) return false;
    const std::optional<std::string> number =
        epo_ops::OptionalText(doc.AsNode(),
                              "/ops:world-patent-data/ops:standardization/ops:output/ops:publication-reference/"
                              "document-id[@document-id-type='epodoc']/doc-number");
    if (!number || text::Utf16Length(*number) < 3) return false;
    c.SetPubNO(*number);
    return true;
  } catch (const com::ComError& e) {
    // Written to the application's own log, with its message box.
    if (s.g_Common) s.g_Common->WriteLog(s.g_Common->GetErrString(&e, "CheckNumber", kClassName));
    return false;
  }
}

}  // namespace brivo::adapters
