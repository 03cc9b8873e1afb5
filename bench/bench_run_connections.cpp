// `brivo download` on a MariaDB database over a slow link: a loopback proxy
// in front of the server holds each message of a client for the round trip
// of the link (0.2 s and 1 s per answer), and counts the connections and
// statements that pass. Ours: the run as it is, which keeps its threads'
// connections for the run. The named peer "one connection per case": the
// statements one case of our run sent, sent again case after case, each
// case on a connection of its own (a login and its session's set-up each
// time), as a run did before it kept its connections (it opened several per
// case, so the peer is the kinder form of the old way). Printed: connections
// and statements per case, and cases per minute ours/peer at each link.
//
// Rates are taken between the first and the last case's end, so the run's
// start (its selection, its locks) and end (its summary) are not counted;
// the link is slow only while cases are downloaded. The engine starts each
// case's work with one-shot timers of a second, which no site asks for
// here: a clock 20 times faster than wall time is in force, so what is
// measured is the link.
//
// The server: the one KORM_MARIADB_INFO names, else a private one this
// program starts (tests/support/mariadb_server.sh) and stops.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/commands.h"
#include "platform/com/error.h"
#include "platform/db/connection.h"
#include "tests/host/hooked_site.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/mariadb_server.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kSite = 20;
constexpr const char* kDatabase = "korm_bench_connections";
const char* const kOurs = "BM_KeptConnections";
const char* const kPeer = "BM_ConnectionPerCase";

struct Link {
  const char* name;
  std::chrono::milliseconds perAnswer;
  int cases;
};
const Link kLinks[] = {{"answer_200ms", std::chrono::milliseconds(200), 6},
                       {"answer_1s", std::chrono::milliseconds(1000), 3}};

struct Measured {
  double casesPerMinute = 0;
  double connectionsPerCase = 0;
  double statementsPerCase = 0;
};
// By benchmark and link.
std::map<std::string, Measured> g_results;

std::string CaseId(int n) {
  char id[40];
  std::snprintf(id, sizeof id, "{5E1C0B00-0000-0000-0000-%012d}", n);
  return id;
}

std::string ConnectionString(const testsupport::MariaDbServer& server, int port, const std::string& database) {
  return "Driver={MariaDB};Server=127.0.0.1;Port=" + std::to_string(port) + ";Database=" + database +
         ";User Id=" + server.user + ";Password=" + server.password;
}

// The server, its database, the proxy in front and a base directory whose
// default database it is; the site's cases stand in a row of their own.
class World {
 public:
  World() {
    const char* info = std::getenv("KORM_MARIADB_INFO");
    if (info && *info) {
      server_ = testsupport::ReadMariaDbInfo(info);
    } else {
      started_ = true;
      Script("start");
      server_ = testsupport::ReadMariaDbInfo(folder_.path() + "/server.info");
    }
    if (!server_.running) {
      failure_ = "no MariaDB server: " + server_.message;
      return;
    }
    Admin(server_.database)->Execute(std::string("DROP DATABASE IF EXISTS ") + kDatabase);
    Admin(server_.database)->Execute(std::string("CREATE DATABASE ") + kDatabase +
                                     " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");
    proxy_.emplace(server_.port);
    site_.emplace(kSite);
    failure_ = MakeBase();
  }
  ~World() {
    site_.reset();
    proxy_.reset();
    try {
      if (server_.running) Admin(server_.database)->Execute(std::string("DROP DATABASE IF EXISTS ") + kDatabase);
    } catch (const com::ComError&) {
    }
    if (started_) Script("stop");
  }

  const std::string& failure() const { return failure_; }
  testsupport::TcpProxy& proxy() { return *proxy_; }
  hosttest::HookedSite& site() { return *site_; }
  const std::string& base() const { return base_; }
  std::string ThroughProxy() const { return ConnectionString(server_, proxy_->port(), kDatabase); }

  // Cases 1 to count waiting, no other.
  void Cases(int count) const {
    const db::ConnectionRef conn = Admin(kDatabase);
    conn->Execute("DELETE FROM CaseInfo WHERE PubNO LIKE 'WO%'");
    for (int n = 1; n <= count; ++n) {
      conn->Execute("INSERT INTO CaseInfo (ID, SiteID, PubNO, CaseTypeID, DownloadStatusID, IsDeleted, CreatedBy) "
                    "VALUES ('" + CaseId(n) + "', '20', 'WO" + std::to_string(n) + "', '99', '0', '0', 'alice')");
    }
  }

 private:
  void Script(const std::string& action) const {
    const std::string command =
        "bash '" MARIADB_SERVER_SCRIPT "' " + action + " '" + folder_.path() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "mariadb_server.sh %s failed\n", action.c_str());
  }

  db::ConnectionRef Admin(const std::string& database) const {
    auto conn = std::make_shared<db::Connection>();
    conn->Open(ConnectionString(server_, server_.port, database));
    return conn;
  }

  static int Run(const std::vector<std::string>& args, const std::string& input = "") {
    std::ostringstream out, err;
    std::istringstream in(input);
    std::streambuf* const saved = std::cin.rdbuf(in.rdbuf());
    const int code = brivo::host::RunBrivo(args, out, err);
    std::cin.rdbuf(saved);
    std::cin.clear();
    if (code != 0) std::fprintf(stderr, "brivo %s: %s%s\n", args[0].c_str(), out.str().c_str(), err.str().c_str());
    return code;
  }

  // As docs/several-hosts.md tells a user: init, the database element, the password, init.
  std::string MakeBase() {
    if (Run({"init", base_}) != 0) return "init failed";
    std::ofstream(base_ + "/Config/Brivo.xml", std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Config LangCode=\"en-US:English\" LogLevel=\"15\" SysID=\"\" SysVer=\"1.0\" WebServer=\"\">\n"
           "  <database name=\"Default\" class=\"CMySqlDatabase\">\n"
           "    <parameter name=\"serverName\" value=\"127.0.0.1\"/>\n"
           "    <parameter name=\"portNumber\" value=\"" << proxy_->port() << "\"/>\n"
           "    <parameter name=\"databaseName\" value=\"" << kDatabase << "\"/>\n"
           "    <parameter name=\"userName\" value=\"" << server_.user << "\"/>\n"
           "  </database>\n</Config>\n";
    if (Run({"config", "set-password", "--base", base_}, server_.password + "\n") != 0) return "set-password failed";
    if (Run({"init", base_}) != 0) return "init on the server failed";
    Admin(kDatabase)->Execute("UPDATE Site SET MaxThreads = '1', ItemInterval = '0' WHERE ID = " +
                              std::to_string(kSite));
    return {};
  }

  testsupport::TempDir folder_;
  bool started_ = false;
  testsupport::MariaDbServer server_;
  std::optional<testsupport::TcpProxy> proxy_;
  std::optional<hosttest::HookedSite> site_;
  std::string base_ = folder_ / "base";
  std::string failure_;
};

World& TheWorld() {
  static World world;
  return world;
}

// What the proxy had seen when a case ended.
struct CaseEnd {
  std::chrono::steady_clock::time_point at;
  int connections = 0;
  std::size_t statements = 0;
};

// The statements of one case of our run, by link: what the peer sends.
std::map<std::string, std::vector<std::string>> g_caseStatements;

void BM_KeptConnections(benchmark::State& state, const Link& link) {
  World& world = TheWorld();
  if (!world.failure().empty()) {
    state.SkipWithError(world.failure().c_str());
    return;
  }
  for (auto _ : state) {
    world.Cases(link.cases);
    world.site().Reset();
    std::mutex mutex;
    std::vector<CaseEnd> ends;
    hosttest::SiteMoments moments;
    // Slow from the first case on; fast again for the run's end.
    moments.start = [&] { world.proxy().Delay(link.perAnswer); };
    moments.after = [&](int n) {
      const std::lock_guard lock(mutex);
      ends.push_back({std::chrono::steady_clock::now(), world.proxy().Connections(), world.proxy().Statements().size()});
      if (n == link.cases) world.proxy().Delay(std::chrono::milliseconds(0));
    };
    world.site().At(moments);
    std::ostringstream out, err;
    const auto start = std::chrono::steady_clock::now();
    const int code = brivo::host::RunBrivo({"download", "--base", world.base(), "--user", "alice", "--all"}, out, err);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    world.site().At({});
    world.proxy().Delay(std::chrono::milliseconds(0));
    if (code != 0 || ends.size() != static_cast<std::size_t>(link.cases)) {
      state.SkipWithError(("the run failed: " + err.str()).c_str());
      return;
    }
    const double cases = link.cases - 1;
    Measured& m = g_results[std::string(kOurs) + "/" + link.name];
    m.casesPerMinute = cases * 60.0 / std::chrono::duration<double>(ends.back().at - ends.front().at).count();
    m.connectionsPerCase = (ends.back().connections - ends.front().connections) / cases;
    m.statementsPerCase = static_cast<double>(ends.back().statements - ends.front().statements) / cases;
    const auto all = world.proxy().Statements();
    std::vector<std::string>& one = g_caseStatements[link.name];
    one.clear();
    for (std::size_t i = ends[0].statements; i < ends[1].statements; ++i) one.push_back(all[i].sql);
    state.counters["cases/min"] = m.casesPerMinute;
    state.counters["connections/case"] = m.connectionsPerCase;
    state.counters["statements/case"] = m.statementsPerCase;
  }
}

void BM_ConnectionPerCase(benchmark::State& state, const Link& link) {
  World& world = TheWorld();
  const std::vector<std::string>& statements = g_caseStatements[link.name];
  if (!world.failure().empty() || statements.empty()) {
    state.SkipWithError(world.failure().empty() ? "ours did not run first" : world.failure().c_str());
    return;
  }
  const int cases = link.cases - 1;
  for (auto _ : state) {
    const int connectionsBefore = world.proxy().Connections();
    const std::size_t statementsBefore = world.proxy().Statements().size();
    world.proxy().Delay(link.perAnswer);
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < cases; ++n) {
      db::Connection conn;
      conn.Open(world.ThroughProxy());
      for (const std::string& sql : statements) {
        try {
          conn.Execute(sql);
        } catch (const com::ComError&) {  // a row of our run's written again: the round trip is what counts
        }
      }
      conn.Close();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    world.proxy().Delay(std::chrono::milliseconds(0));
    state.SetIterationTime(seconds);
    Measured& m = g_results[std::string(kPeer) + "/" + link.name];
    m.casesPerMinute = cases * 60.0 / seconds;
    m.connectionsPerCase = static_cast<double>(world.proxy().Connections() - connectionsBefore) / cases;
    m.statementsPerCase = static_cast<double>(world.proxy().Statements().size() - statementsBefore) / cases;
    state.counters["cases/min"] = m.casesPerMinute;
    state.counters["connections/case"] = m.connectionsPerCase;
    state.counters["statements/case"] = m.statementsPerCase;
  }
}

void Register() {
  for (const Link& link : kLinks) {
    for (const auto& [name, run] : {std::pair{kOurs, &BM_KeptConnections}, std::pair{kPeer, &BM_ConnectionPerCase}}) {
      benchmark::RegisterBenchmark((std::string(name) + "/" + link.name).c_str(), run, link)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchsupport::RatioReporter reporter(benchsupport::RatioReporter::Measure::Wall);
  bool ran = false;
  {
    testsupport::FastClock fastClock(20);
    const testsupport::ScopedClock clock{fastClock};
    ran = benchsupport::RunBenchmarks(argc, argv, reporter);
  }
  if (ran) {
    for (const Link& link : kLinks) {
      const Measured& ours = g_results[std::string(kOurs) + "/" + link.name];
      const Measured& peer = g_results[std::string(kPeer) + "/" + link.name];
      if (ours.casesPerMinute <= 0 || peer.casesPerMinute <= 0) continue;
      std::printf(
          "%s: cases/min ours/one connection per case: %.2f (%.1f vs %.1f); connections/case %.2f vs %.2f; "
          "statements/case %.1f vs %.1f\n",
          link.name, ours.casesPerMinute / peer.casesPerMinute, ours.casesPerMinute, peer.casesPerMinute,
          ours.connectionsPerCase, peer.connectionsPerCase, ours.statementsPerCase, peer.statementsPerCase);
    }
  }
  return ran ? 0 : 1;
}
