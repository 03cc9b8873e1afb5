#pragma once
// The world of the end-to-end engine tests: a base directory made by the
// same code as `brivo init`, its SQLite database adjusted for the loopback
// sites, the scripted adapter under the ProgIDs of two real sites, a
// recording host and the real controller on the test's own apartment
// thread, with a fake clock under every wait.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/controller/download_host.h"
#include "engine/controller/ip_download_controller.h"
#include "platform/apartment/scoped_apartment.h"
#include "tests/engine_e2e/adapter/adapter_script.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace e2e {

// Sites whose adapters fetch their own base pages.
inline constexpr int32_t kUsSite = 30;  // US_PATFT
inline constexpr int32_t kKrSite = 70;  // KRPO

using CaseList = std::vector<std::pair<std::string, int32_t>>;  // case ID, site

class RecordingHost : public brivo::DownloadHost {
 public:
  void UpdateIP(const std::string& strIPID) override { ++updates[strIPID]; }
  void IPStausChanged(const std::string& strIPID, const std::string& strStatus) override {
    statuses[strIPID].push_back(strStatus);
  }
  int Updates(const std::string& id) const;
  std::map<std::string, int> updates;
  std::map<std::string, std::vector<std::string>> statuses;
};

class EngineWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Statements and queries on the application database; a query gives its
  // rows as "a|b" joined by ",", NULL as "NULL".
  void Exec(const std::string& sql) const;
  std::string Query(const std::string& sql) const;
  // One column of a case's row.
  std::string Column(const std::string& id, const std::string& column) const;
  // Case IDs of the GUID shape that case folders need.
  static std::string CaseId(int n);
  // Waiting case rows.
  void AddCases(const CaseList& cases) const;
  // The configuration's database class (before Start).
  void UseDatabaseClass(const std::string& className) const;

  // Starts the controller (first call) and hands it the cases.
  void Start(const CaseList& cases, int32_t workType);
  // Serves the host thread and moves the clock until pred holds; a real
  // minute is only the safety net.
  bool PumpUntil(const std::function<bool()>& pred);
  // Until the adapter finished every case once.
  bool PumpUntilEnded(const CaseList& cases);

  // A text of the language the controller runs in.
  std::string Text(const std::string& key) const;
  // A file of the case's download folder.
  std::string CaseFile(const std::string& id, const std::string& name) const;
  std::string Log() const;

  testsupport::TempDir base;
  testsupport::FixtureServer site{"site"};
  testsupport::FakeClock clock;
  testsupport::ScopedClock scoped{clock};
  apt::ScopedApartment apartment;
  AdapterScript& script = AdapterScript::Instance();
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::shared_ptr<brivo::clsIPDownloadController> controller;

 private:
  std::string Database() const;
};

// The ID of a case as the fixture routes see it (braces dropped).
std::string RouteKey(const std::string& id);

}  // namespace e2e
