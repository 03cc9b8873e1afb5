#include "tests/adapters/epo_ops_world.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/adapter_runtime.h"
#include "tests/support/fixture_server.h"

namespace adaptertest {

std::string OpsAnswer(const std::string& name) {
  std::ifstream in(testsupport::FixturePath("sites/epo_ops/" + name), std::ios::binary);
  std::ostringstream body;
  body << in.rdbuf();
  return body.str();
}

std::string ShellOutput(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[4096];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

void ServeOpsEpCase(testsupport::FixtureServer& server) {
  const auto post = [&](const std::string& path, const std::string& fixture) {
    server.On({.method = "POST", .path = kRest + path, .body = "EP1234567"},
              testsupport::Reply::Ok(OpsAnswer(fixture), "application/xml"));
  };
  server.On({.method = "POST", .path = "/3.2/auth/accesstoken"},
            testsupport::Reply::Ok(OpsAnswer("token.json"), "application/json"));
  post("published-data/publication/epodoc/full-cycle", "full_cycle_ep.xml");
  post("published-data/publication/epodoc/images", "images_ep.xml");
  post("legal/publication/epodoc", "legal_ep.xml");
  post("family/publication/epodoc", "family_ep.xml");
  server.On({.method = "GET", .path = std::string(kRest) + "published-data/images/EP/1234567/A1/fullimage"},
            testsupport::Reply::Ok(OpsAnswer("page.pdf"), "application/pdf"));
  server.On({.method = "GET", .path = std::string(kRest) + "published-data/images/EP/1234567/PA/firstpage"},
            testsupport::Reply::Ok(OpsAnswer("firstpage.png"), "image/png"));
}

void OpsWorld::SetUp() {
  WalkWorld::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  auto& s = brivo::ThreadAdapterState();
  s.g_lngSite = 11;
  // The order Init gives the work items.
  s.g_WorkOrder = {brivo::wtDownBasicInf, brivo::wtDownLawStatus,    brivo::wtDownFamily,     brivo::wtDownCited,
                   brivo::wtDownDoc,      brivo::wtDownDocFrontPage, brivo::wtDownAbstractPic};
  s.g_Site->SetID("11");
  // An upper-case scheme keeps the token request on the loopback's plain HTTP.
  s.g_Site->SetURL("HTTP://" + site.HostPort() + kRest);
  s.g_Site->SetLoginPostData(kOpsLogin);
  s.g_Site->SetPageInterval("1000");
  brivo::modCommon::LoadDownloadSettings();
  // The base of the case folders, as `brivo init` makes it.
  std::filesystem::create_directories(s.g_DownloadSettings.g_strElecBaseDir);
}

void OpsWorld::OnPost(const std::string& path, const std::string& body, const std::string& fixture, int status) {
  testsupport::Reply reply = testsupport::Reply::Ok(Answer(fixture), "application/xml");
  reply.status = status;
  if (status != 200) reply.statusText = status == 404 ? "Not Found" : "Bad Request";
  site.On({.method = "POST", .path = kRest + path, .body = body}, reply);
}

void OpsWorld::OnPath(const std::string& method, const std::string& path, testsupport::Reply reply) {
  site.On({.method = method, .path = kRest + path}, std::move(reply));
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
