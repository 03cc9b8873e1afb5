#pragma once
// The Open Patent Services on the loopback for site 11 of a base directory:
// a token for the login stored, and full-cycle answers from the site's
// fixtures by the number posted.

#include <string>
#include <vector>

#include "tests/support/fixture_server.h"

namespace hosttest {

class OpsLoopback {
 public:
  // Points site 11 of base at the loopback and stores a login.
  explicit OpsLoopback(const std::string& base);

  // The fixture answers the full-cycle request of number by "publication"
  // or "application".
  void Serve(const std::string& by, const std::string& number, const std::string& fixture);
  // The numbers posted to the full-cycle paths, in order.
  std::vector<std::string> NumbersAsked() const;

 private:
  testsupport::FixtureServer server_{"ops"};
};

}  // namespace hosttest
