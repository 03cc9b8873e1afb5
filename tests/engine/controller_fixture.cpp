#include "tests/engine/controller_fixture.h"

#include <algorithm>
#include <new>
#include <thread>

#include "bll/enums.h"
#include "engine/controller/register_classes.h"
#include "engine/controller/server_prog_id.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/held_rows.h"
#include "engine/timers/fire_once_timers.h"
#include "platform/apartment/thread_host.h"
#include "platform/apartment/thread_id.h"
#include "platform/com/class_registry.h"
#include "platform/db/errors.h"
#include "platform/db/server_wait.h"

namespace controllertest {

int RecordingHost::UpdateCount(const std::string& id) const {
  return static_cast<int>(std::count(updates.begin(), updates.end(), id));
}

// As the data access writes it: an empty text is NULL.
std::string FakeStore::GuidLiteral(const std::string& value) {
  if (value.empty()) return "NULL";
  std::string out = "'";
  for (char c : value) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

void FakeStore::ExecuteSql(const std::string& sql) {
  statements.push_back(sql);
  if (failStatements) com::Raise(com::kObjectErrorBase, "FakeStore", "statement refused");
}

std::vector<std::string> FakeStore::UpdateCases(const std::string& set, const std::string& where) {
  ExecuteSql("UPDATE CaseInfo SET " + set + " WHERE " + where);
  std::vector<std::string> held;
  for (const std::string& id : heldRows)
    if (where.find(GuidLiteral(id)) != std::string::npos) held.push_back(id);
  return held;
}

bool FakeStore::SaveStatus(const std::string& id, const std::string& status,
                           const std::optional<std::string>& errInfo) {
  if (heldSaves.count(id) != 0) {
    saved.push_back(id + "=" + status + "~");
    brivo::NoteRowHeld(id);
    return false;
  }
  if (id == awayCase && awaySaves > 0) {
    --awaySaves;
    saved.push_back(id + "=" + status + "!");
    // As a save on a server does: its call fails (or is refused at once
    // when the run lost the server), and the save catches its error.
    try {
      db::ServerCall call("fixture-server:3306");
      call.Failed(db::ProviderError({db::Error{db::kErrCommand, 2013, "Lost connection", "MariaDB", "HY000", true}}));
    } catch (const db::ProviderError&) {
    }
    db::CountServerAwayFailure();
    return false;
  }
  if (gone.count(id) != 0) {
    saved.push_back(id + "=" + status + "-");
    return false;
  }
  if (id + "=" + status == shortSave && shortSaves > 0) {
    --shortSaves;
    saved.push_back(id + "=" + status + "#");
    throw std::bad_alloc();
  }
  saved.push_back(id + "=" + status + (!errInfo ? "+" : errInfo->empty() ? "" : ":" + *errInfo));
  return true;
}

std::string FakeStore::MaxThreads(int32_t lngSite) {
  if (shortMaxThreadsReads.count(++maxThreadsReads) != 0) throw std::bad_alloc();
  const auto it = maxThreads.find(lngSite);
  if (it == maxThreads.end()) com::Raise(com::kErrObjectNotSet, "FakeStore");
  return it->second;
}

AdapterScript& AdapterScript::Instance() {
  static AdapterScript script;
  return script;
}

void AdapterScript::Reset() {
  std::lock_guard lock(mutex_);
  held_ = false;
  events_.clear();
  calls_.clear();
  finished_ = 0;
  inits = 0;
  failInits = 0;
  failInitsServerAway = false;
  failInitsOutOfMemory = false;
}

void AdapterScript::Hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void AdapterScript::Release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

void AdapterScript::WaitWhileHeld() {
  std::unique_lock lock(mutex_);
  released_.wait(lock, [this] { return !held_; });
}

std::size_t AdapterScript::Begin(const std::string& id, int32_t workType, int32_t thread) {
  std::lock_guard lock(mutex_);
  events_.push_back({id, workType, thread});
  return events_.size() - 1;
}

void AdapterScript::SetAnswers(std::size_t index, int32_t statusAnswer, int32_t finalAnswer) {
  std::lock_guard lock(mutex_);
  events_[index].statusAnswer = statusAnswer;
  events_[index].finalAnswer = finalAnswer;
  ++finished_;
}

std::vector<AdapterEvent> AdapterScript::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void AdapterScript::Note(const std::string& call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(call);
}

std::vector<std::string> AdapterScript::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t AdapterScript::Started() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::size_t AdapterScript::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

int32_t ScriptedAdapter::Init(apt::Proxy controller, const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string& lang, const std::string& ip,
                              const std::string& port) {
  auto& script = AdapterScript::Instance();
  ++script.inits;
  script.Note("Init " + lang + " " + ip + ":" + port);
  if (script.failInits.fetch_sub(1) > 0) {
    // As a read of the site's settings that met its server gone.
    if (script.failInitsServerAway) db::CountServerAwayFailure();
    if (script.failInitsOutOfMemory) throw std::bad_alloc();
    com::Raise(com::kErrInvalidArgument, "ScriptedAdapter", "Init failed");
  }
  controller_ = std::move(controller);
  return apt::CurrentThreadId();
}

void ScriptedAdapter::BeginWork(int32_t lngSite, const std::string& strIPID, int32_t lngWorkType, apt::Proxy) {
  site_ = lngSite;
  id_ = strIPID;
  workType_ = lngWorkType;
  brivo::FireOnceTimers::AddTimer(shared_from_this(), 1000);
}

// One status report, then the final report: the requested download bits
// done unless the status report was answered with a pause or stop.
void ScriptedAdapter::DoWork() {
  auto& script = AdapterScript::Instance();
  const std::size_t index = script.Begin(id_, workType_, apt::CurrentThreadId());
  script.WaitWhileHeld();
  auto report = [&](int32_t ret, int32_t workType, const std::string& status) {
    controller_.Call<brivo::clsReportTarget>(
        [&](brivo::clsReportTarget& t) { t.Report(site_, id_, ret, workType, status); });
    return workType;
  };
  const int32_t statusAnswer = report(0, brivo::wtReportStatus, "WN");
  const bool stopped = statusAnswer == 0 || statusAnswer == brivo::wtStopWork;
  const int32_t finalAnswer = report(stopped ? 0 : (workType_ & brivo::wtGetOneIPAll), workType_, "");
  script.SetAnswers(index, statusAnswer, finalAnswer);
}

void RegisterScriptedAdapters(const std::vector<int32_t>& sites) {
  for (int32_t site : sites)
    com::ClassRegistry::Instance().Register(brivo::modCommon::GetServerProgID(site),
                                            [] { return std::make_shared<ScriptedAdapter>(); });
}

void ControllerTest::SetUp() {
  brivo::ResetThreadAdapterState();
  brivo::ForgetRowsHeld();
  AdapterScript::Instance().Reset();
  brivo::RegisterControllerClasses();
  InitController();
}

void ControllerTest::InitController() {
  controller->SetStore(store);
  controller->Init(host, base.path(), "App", base.path(), "u1", "en-US", "", "");
}

void ControllerTest::RenewController() {
  controller->EndWork();
  controller = std::make_shared<brivo::clsIPDownloadController>();
  store = std::make_shared<FakeStore>();
  InitController();
}

void ControllerTest::TearDown() {
  AdapterScript::Instance().Release();
  controller->EndWork();
  controller.reset();
  apt::ThreadHost::JoinAll(std::chrono::seconds(10));
  brivo::ResetThreadAdapterState();
}

int32_t ControllerTest::StartHeldCase(const std::string& id) {
  RegisterScriptedAdapters({1});
  store->maxThreads[1] = "1";
  auto& script = AdapterScript::Instance();
  script.Hold();
  controller->StartDownload(Cases({{id, 1}}), brivo::wtDownBasicInf);
  EXPECT_TRUE(PumpUntil([&] { return script.Started() == 1; }));
  return script.Events().empty() ? 0 : script.Events().front().thread;
}

bool ControllerTest::PumpUntil(const std::function<bool()>& pred, int turns) {
  for (int i = 0; i < turns; ++i) {
    apartment.apartment().RunOnce();
    if (pred()) return true;
    clock.Advance(std::chrono::milliseconds(250));
    // Lets the other apartments' threads take their turn.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return pred();
}

com::DictionaryRef ControllerTest::Cases(const std::vector<std::pair<std::string, int32_t>>& cases) {
  auto dic = com::Dictionary::Create();
  for (const auto& [id, site] : cases) dic->Add(com::Variant(id), com::Variant(site));
  return dic;
}

}  // namespace controllertest
