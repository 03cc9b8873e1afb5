#include "tests/adapters/epo_ops_world.h"

#include <fstream>
#include <sstream>

#include "engine/adapter_runtime.h"
#include "tests/support/fixture_server.h"

namespace adaptertest {

void OpsWorld::SetUp() {
  WalkWorld::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  auto& s = brivo::ThreadAdapterState();
  s.g_lngSite = 11;
  s.g_Site->SetID("11");
  // An upper-case scheme keeps the token request on the loopback's plain HTTP.
  s.g_Site->SetURL("HTTP://" + site.HostPort() + kRest);
  s.g_Site->SetLoginPostData(kOpsLogin);
  s.g_Site->SetPageInterval("1000");
  brivo::modCommon::LoadDownloadSettings();
}

std::string OpsWorld::Answer(const std::string& name) {
  std::ifstream in(testsupport::FixturePath("sites/epo_ops/" + name), std::ios::binary);
  std::ostringstream body;
  body << in.rdbuf();
  return body.str();
}

void OpsWorld::OnPost(const std::string& path, const std::string& body, const std::string& fixture, int status) {
  testsupport::Reply reply = testsupport::Reply::Ok(Answer(fixture), "application/xml");
  reply.status = status;
  if (status != 200) reply.statusText = status == 404 ? "Not Found" : "Bad Request";
  site.On({.method = "POST", .path = kRest + path, .body = body}, reply);
}

void OpsWorld::ServeEpCase() {
  site.On({.method = "POST", .path = "/3.2/auth/accesstoken"},
          testsupport::Reply::Ok(Answer("token.json"), "application/json"));
  OnPost("published-data/publication/epodoc/full-cycle", "EP1234567", "full_cycle_ep.xml");
  OnPost("published-data/publication/epodoc/images", "EP1234567", "images_ep.xml");
  OnPost("legal/publication/epodoc", "EP1234567", "legal_ep.xml");
  OnPost("family/publication/epodoc", "EP1234567", "family_ep.xml");
  site.On({.method = "GET", .path = std::string(kRest) + "published-data/images/EP/1234567/A1/fullimage"},
          testsupport::Reply::Ok(Answer("page.pdf"), "application/pdf"));
  site.On({.method = "GET", .path = std::string(kRest) + "published-data/images/EP/1234567/PA/firstpage"},
          testsupport::Reply::Ok(Answer("firstpage.png"), "image/png"));
}

std::string OpsWorld::AddCase(const std::string& pub, const std::string& app,
                              const std::map<std::string, std::string>& columns) {
  auto model = std::dynamic_pointer_cast<brivo::CaseInfo>(bllMain->CaseInfoCM()->GenerateObj());
  model->SetSiteID("11");
  model->SetPubNO(pub);
  model->SetAppNO(app);
  model->SetDownloadStatusID("0");
  for (const auto& [name, value] : columns) model->setAttributeValue(name, com::Variant(value));
  model->Save();
  return model->ID();
}

void OpsWorld::RunCase(const std::string& id, int32_t workType) {
  auto& s = brivo::ThreadAdapterState();
  s.g_strQueryOrIPID = id;
  s.g_lngWorkType = workType;
  adapter->DoWork();
}

std::vector<testsupport::RecordedRequest> OpsWorld::RequestsTo(const std::string& path) const {
  const std::string full = path.starts_with("/") ? path : kRest + path;
  std::vector<testsupport::RecordedRequest> out;
  for (const auto& r : site.Requests()) {
    if (r.path == full) out.push_back(r);
  }
  return out;
}

std::string OpsWorld::CaseFolder(const std::string& id) const {
  const auto& settings = brivo::ThreadAdapterState().g_DownloadSettings;
  return settings.g_strElecBaseDir + id + "/" + settings.g_strDownFolder;
}

}  // namespace adaptertest
