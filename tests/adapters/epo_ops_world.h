#pragma once
// The world of the EPO Open Patent Services tests: the list-walk world (the
// business objects on SQLite, an adapter thread's state on the test's
// thread, a recording controller, the loopback site, a fake clock) with
// site 11 pointing at the loopback service, its answers from
// tests/fixtures/sites/epo_ops, and one adapter object that runs cases
// through the real per-case driver.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adapters/europe/epo_ops_server.h"
#include "tests/adapters/walk_world.h"

namespace adaptertest {

// The credentials of the tests' OPS account, and the token answers.
inline constexpr const char* kOpsLogin = "K3yOfTh3Cl13nt:S3cr3tOfTh3Cl13nt";
inline constexpr const char* kFirstToken = "Tok3nF1rst0000A";
inline constexpr const char* kSecondToken = "Tok3nS3cond000B";
// The service's root below the site's address.
inline constexpr const char* kRest = "/3.2/rest-services/";

// A fixture answer of the service, as bytes.
std::string OpsAnswer(const std::string& name);
// Serves the token and the answers of the EP case EP1234567 on the server.
void ServeOpsEpCase(testsupport::FixtureServer& server);

// What a command prints on its standard output (pdfinfo, qpdf).
std::string ShellOutput(const std::string& command);

class OpsWorld : public WalkWorld {
 public:
  void SetUp() override;

  static std::string Answer(const std::string& name) { return OpsAnswer(name); }
  void ServeEpCase() { ServeOpsEpCase(site); }
  // Answers a POST to the service path (below kRest) with the fixture, for the given body.
  void OnPost(const std::string& path, const std::string& body, const std::string& fixture, int status = 200);
  // Answers any request to the service path (below kRest) with the reply.
  void OnPath(const std::string& method, const std::string& path, testsupport::Reply reply);
  // Stores a case of site 11 and returns its ID.
  std::string AddCase(const std::string& pub, const std::string& app = "",
                      const std::map<std::string, std::string>& columns = {});
  // Runs one case with the work bits through the adapter's DoWork.
  void RunCase(const std::string& id, int32_t workType);
  brivo::CaseInfo& Current() { return *brivo::ThreadAdapterState().g_CaseInfo; }
  // Requests to a path below kRest (or the token path), in order.
  std::vector<testsupport::RecordedRequest> RequestsTo(const std::string& path) const;
  std::string CaseFolder(const std::string& id) const;
  testsupport::FixtureServer& Site() { return site; }

  std::shared_ptr<brivo::adapters::clsEPO_OPSServer> adapter = std::make_shared<brivo::adapters::clsEPO_OPSServer>();
};

}  // namespace adaptertest
