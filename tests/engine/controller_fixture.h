#pragma once
// A recording host, a scripted store and scripted site adapters for the
// download controller's tests. The adapters run on their own threads and
// report through their workers as real ones do.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/controller/case_status_store.h"
#include "engine/controller/download_host.h"
#include "engine/controller/ip_download_controller.h"
#include "engine/controller/site_server.h"
#include "platform/apartment/scoped_apartment.h"
#include "tests/support/fake_clock.h"
#include "tests/support/stub_site_server.h"
#include "tests/support/temp_dir.h"

namespace controllertest {

// Calls the controller made on the host (host thread only).
class RecordingHost : public brivo::DownloadHost {
 public:
  void UpdateIP(const std::string& strIPID) override { updates.push_back(strIPID); }
  void IPStausChanged(const std::string& strIPID, const std::string& strStatus) override {
    statuses.push_back(strIPID + "|" + strStatus);
  }
  int UpdateCount(const std::string& id) const;
  std::vector<std::string> updates;
  std::vector<std::string> statuses;
};

class FakeStore : public brivo::CaseStatusStore {
 public:
  std::string GuidLiteral(const std::string& value) override;
  // Records the statement; raises while failStatements is set, as a
  // database that refuses it.
  void ExecuteSql(const std::string& sql) override;
  // Records the statement as ExecuteSql does; answers the rows of
  // heldRows it names, as another session's lock holds them.
  std::vector<std::string> UpdateCases(const std::string& set, const std::string& where) override;
  bool SaveStatus(const std::string& id, const std::string& status, const std::optional<std::string>& errInfo) override;
  void LeftHeld(const std::string& id, bool started) override {
    leftHeld.push_back(id + (started ? " started" : " not started"));
  }
  std::string MaxThreads(int32_t lngSite) override;
  bool CaseGone(const std::string& id) override { return gone.count(id) != 0; }
  std::vector<std::string> statements;
  // "ID=status", "+" after it when ErrInfo was left as it was, ":TEXT"
  // when TEXT was written.
  std::vector<std::string> saved;
  std::map<int32_t, std::string> maxThreads;
  bool failStatements = false;
  // So many saves of awayCase fail as when its database server went away
  // ("ID=status!" in saved).
  std::string awayCase;
  int awaySaves = 0;
  // Cases whose rows another hand deleted: their saves fail ("ID=status-").
  std::set<std::string> gone;
  // Cases whose rows another session holds: in statements (heldRows), in
  // saves (heldSaves, which fail as held: "ID=status~").
  std::set<std::string> heldRows;
  std::set<std::string> heldSaves;
  // The cases the controller left as they were for their rows held.
  std::vector<std::string> leftHeld;
  // So many saves of "ID=status" shortSave run out of memory ("ID=status#").
  std::string shortSave;
  int shortSaves = 0;
  // The reads of MaxThreads, counted from 1, that run out of memory, as the
  // making of a worker can.
  std::set<int> shortMaxThreadsReads;
  int maxThreadsReads = 0;
};

// What the scripted adapters did and what they were answered; shared by
// every adapter thread.
struct AdapterEvent {
  std::string id;
  int32_t workType = 0;
  int32_t thread = 0;
  int32_t statusAnswer = -1;
  int32_t finalAnswer = -1;
};

class AdapterScript {
 public:
  static AdapterScript& Instance();
  void Reset();

  // While held, an adapter waits in its DoWork before its status report.
  void Hold();
  void Release();
  void WaitWhileHeld();

  // Records a case as begun; returns its index.
  std::size_t Begin(const std::string& id, int32_t workType, int32_t thread);
  void SetAnswers(std::size_t index, int32_t statusAnswer, int32_t finalAnswer);
  std::vector<AdapterEvent> Events() const;
  std::size_t Started() const;
  std::size_t Finished() const;

  std::atomic<int> inits{0};
  std::atomic<int> failInits{0};  // so many Init calls fail
  // Such a failure is the database server's that did not answer.
  std::atomic<bool> failInitsServerAway{false};
  // Such a failure is memory that ran out.
  std::atomic<bool> failInitsOutOfMemory{false};
  // SetProxy and ChangeLanguage calls the adapters got, in order.
  void Note(const std::string& call);
  std::vector<std::string> Calls() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::vector<AdapterEvent> events_;
  std::size_t finished_ = 0;
  std::vector<std::string> calls_;
};

class ScriptedAdapter : public testsupport::StubSiteServer {
 public:
  std::string TypeName() const override { return "clsScriptedServer"; }
  int32_t Init(apt::Proxy controller, const std::string&, const std::string&, const std::string&, const std::string&,
               const std::string& lang, const std::string& ip, const std::string& port) override;
  void SetProxy(const std::string& ip, const std::string& port) override {
    AdapterScript::Instance().Note("SetProxy " + ip + ":" + port);
  }
  void ChangeLanguage(const std::string& code) override { AdapterScript::Instance().Note("ChangeLanguage " + code); }
  void BeginWork(int32_t lngSite, const std::string& strIPID, int32_t lngWorkType, apt::Proxy) override;
  void DoWork() override;

 private:
  apt::Proxy controller_;
  int32_t site_ = 0;
  std::string id_;
  int32_t workType_ = 0;
};

// Registers the scripted adapter under the ProgIDs of the given sites.
void RegisterScriptedAdapters(const std::vector<int32_t>& sites);

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Gives controller its store and host, as the download host does.
  void InitController();
  // Ends the controller and starts a new one, with a new store, whose sites
  // have no worker yet.
  void RenewController();

  // Starts the one case id on site 1, its adapter held in its work; the
  // thread of the worker that runs it.
  int32_t StartHeldCase(const std::string& id);
  // Runs the host's loop and moves the clock until pred holds; false when it never did.
  bool PumpUntil(const std::function<bool()>& pred, int turns = 20000);
  static com::DictionaryRef Cases(const std::vector<std::pair<std::string, int32_t>>& cases);

  testsupport::TempDir base;
  testsupport::FakeClock clock;
  testsupport::ScopedClock scoped{clock};
  apt::ScopedApartment apartment;
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
  std::shared_ptr<brivo::clsIPDownloadController> controller = std::make_shared<brivo::clsIPDownloadController>();
};

}  // namespace controllertest
