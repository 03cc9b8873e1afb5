/*
 * Stands in for the service of site 11 on a local server: the constructor points the site's
 * address there and sets a login, Serve adds the answer for one number, and NumbersAsked tells
 * which numbers were asked for. A test serves its numbers before it runs the download that needs
 * them.
 */
#include "tests/host/ops_loopback.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"

namespace hosttest {
namespace {

const std::string kRest = "/3.2/rest-services/";

testsupport::Reply OpsAnswer(const std::string& name) {
  std::ifstream in(testsupport::FixturePath("sites/epo_ops/" + name), std::ios::binary);
  std::ostringstream body;
  body << in.rdbuf();
  return testsupport::Reply::Ok(body.str(), "application/xml");
}

}  // namespace

OpsLoopback::OpsLoopback(const std::string& base) {
  // An upper-case scheme keeps the service's requests on the loopback's plain HTTP.
  ExecInBase(base, "UPDATE Site SET URL = 'HTTP://" + server_.HostPort() + kRest + "' WHERE ID = 11");
  server_.On({.method = "POST", .path = "/3.2/auth/accesstoken"},
             testsupport::Reply::Ok("{\"access_token\": \"Tok3nF1rst0000A\"}", "application/json"));
  EXPECT_EQ(RunInProcess({"site", "set-login", "11", "--base", base}, "K3y:S3cr3t\n").code, 0);
}

void OpsLoopback::Serve(const std::string& by, const std::string& number, const std::string& fixture) {
  // The number is matched as the request's body, so each number can have a fixture of its own.
  server_.On({.method = "POST", .path = kRest + "published-data/" + by + "/epodoc/full-cycle", .body = number},
             OpsAnswer(fixture));
}

std::vector<std::string> OpsLoopback::NumbersAsked() const {
  std::vector<std::string> numbers;
  for (const auto& r : server_.Requests()) {
    // Requests for the access token are left out; the order of the others is kept.
    if (r.path.ends_with("/epodoc/full-cycle")) numbers.push_back(r.body);
  }
  return numbers;
}

}  // namespace hosttest
