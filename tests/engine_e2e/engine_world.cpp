#include "tests/engine_e2e/engine_world.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "bll/bll_state.h"
#include "bll/register_classes.h"
#include "dal/dal_main.h"
#include "engine/controller/register_classes.h"
#include "engine/runtime/adapter_state.h"
#include "host/base_directory.h"
#include "platform/apartment/thread_host.h"
#include "platform/com/dictionary.h"
#include "platform/db/connection.h"
#include "tests/db/scratch_database.h"
#include "tests/engine_e2e/adapter/faulty_database.h"
#include "tests/engine_e2e/adapter/scripted_adapter.h"
#include "tests/support/log_file.h"

namespace e2e {
namespace {

constexpr const char* kLanguage = "en-US";

std::shared_ptr<db::Connection> OpenSqlite(const std::string& file) {
  auto conn = std::make_shared<db::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + file);
  return conn;
}

std::string QueryValue(const testsupport::RecordedRequest& request) {
  return request.query.rfind("id=", 0) == 0 ? request.query.substr(3) : request.query;
}

}  // namespace

std::string RouteKey(const std::string& id) {
  return id.size() > 2 && id.front() == '{' && id.back() == '}' ? id.substr(1, id.size() - 2) : id;
}

int RecordingHost::Updates(const std::string& id) const {
  const auto it = updates.find(id);
  return it == updates.end() ? 0 : it->second;
}

void EngineWorld::SetUp() {
  brivo::ResetThreadAdapterState();
  korm::dal::RegisterDalClasses();
  brivo::RegisterBllClasses();
  brivo::RegisterControllerClasses();
  RegisterScriptedServer({kUsSite, kKrSite});
  RegisterFaultyDatabase();
  CFaultySqliteDatabase::ClearRecords();
  brivo::host::InitBaseDirectory(base.path());
  script.Reset("http://" + site.HostPort());

  // Loopback sites: each case's page and files carry its key.
  site.OnHandler({"GET", "/base"}, [](const testsupport::RecordedRequest& r) {
    return testsupport::Reply::Ok("<html><head><title>Title " + QueryValue(r) + "</title></head><body></body></html>");
  });
  for (const char* path : {"/doc", "/front"}) {
    site.OnHandler({"GET", path}, [path](const testsupport::RecordedRequest& r) {
      return testsupport::Reply::Ok(std::string("%PDF-1.4 ") + path + " " + QueryValue(r), "application/pdf");
    });
  }

  Exec(
      "UPDATE Site SET MaxThreads = '4', ItemInterval = '100' WHERE ID IN "
      "(30, 70)");
  Exec("UPDATE SystemConfig SET Value = '" + base.path() + "/' WHERE NameE = 'ElecBaseDir'");
}

void EngineWorld::TearDown() {
  if (HasFailure()) std::fprintf(stderr, "BrivoServer log:\n%s\n", Log().c_str());
  script.ReleaseAll();
  if (controller) {
    controller->EndWork();
    controller.reset();
  }
  // Reports still on their way call into this thread: it serves them while
  // it waits for the threads to end, as the host does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool joined = false;
  do {
    apartment.apartment().RunOnce();
    joined = apt::ThreadHost::JoinAll(std::chrono::milliseconds(20));
  } while (!joined && std::chrono::steady_clock::now() < deadline);
  EXPECT_TRUE(joined) << "a thread of the engine is still running";
  // The controller's data access on this thread, so the next world opens its
  // own database.
  brivo::ResetThreadAdapterState();
  brivo::ThreadBllState() = brivo::BllState{};
}

std::string EngineWorld::Database() const { return base / "Data/Brivo.db"; }

void EngineWorld::Exec(const std::string& sql) const { dbtest::Exec(*OpenSqlite(Database()), sql); }

std::string EngineWorld::Query(const std::string& sql) const { return dbtest::QueryText(*OpenSqlite(Database()), sql); }

std::string EngineWorld::Column(const std::string& id, const std::string& column) const {
  return Query("SELECT " + column + " FROM CaseInfo WHERE ID = '" + id + "'");
}

std::string EngineWorld::CaseId(int n) {
  char id[40];
  std::snprintf(id, sizeof id, "{00000000-0000-0000-0000-%012d}", n);
  return id;
}

void EngineWorld::AddCases(const CaseList& cases) const {
  auto conn = OpenSqlite(Database());
  for (const auto& [id, siteNumber] : cases) {
    const std::string key = RouteKey(id);
    // Inventions with numbers of their own, so no case address is built.
    dbtest::Exec(*conn,
                 "INSERT INTO CaseInfo (ID, SiteID, CaseTypeID, IPNO, "
                 "AppNO, Name, IsDeleted) VALUES ('" +
                     id + "', '" + std::to_string(siteNumber) + "', '2', 'N" + key + "', 'A" + key + "', 'Case', '0')");
  }
}

void EngineWorld::UseDatabaseClass(const std::string& className) const {
  const std::string config = base / "Config/Brivo.xml";
  std::string text = testsupport::ReadFileBytes(config);
  const std::string from = "class=\"CSqliteDatabase\"";
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, from.size(), "class=\"" + className + "\"");
  base.Write("Config/Brivo.xml", text);
}

void EngineWorld::Start(const CaseList& cases, int32_t workType) {
  AddCases(cases);
  if (!controller) {
    controller = std::make_shared<brivo::clsIPDownloadController>();
    controller->Init(host, base.path(), brivo::host::kAppName, base.path(), "tester", kLanguage, "", "");
  }
  auto dic = com::Dictionary::Create();
  for (const auto& [id, siteNumber] : cases) dic->Add(com::Variant(id), com::Variant(siteNumber));
  controller->StartDownload(dic, workType);
}

bool EngineWorld::PumpUntil(const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    apartment.apartment().RunOnce();
    if (pred()) return true;
    clock.Advance(std::chrono::milliseconds(250));
    // Lets the other apartments take their turn on the moved clock.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return pred();
}

bool EngineWorld::PumpUntilEnded(const CaseList& cases) {
  return PumpUntil([&] {
    for (const auto& entry : cases)
      if (script.Runs(entry.first).empty()) return false;
    return true;
  });
}

std::string EngineWorld::Text(const std::string& key) const {
  const std::string file = testsupport::ReadFileBytes(base / (std::string("Resources/Language") + kLanguage + ".xml"));
  const std::string head = "id=\"" + key + "\" value=\"";
  const std::size_t at = file.find(head);
  if (at == std::string::npos) return key;
  const std::size_t begin = at + head.size();
  return file.substr(begin, file.find('"', begin) - begin);
}

std::string EngineWorld::CaseFile(const std::string& id, const std::string& name) const {
  return base / ("Cases/" + id + "/Download/" + name);
}

std::string EngineWorld::Log() const { return testsupport::ReadRunLog(base.path(), "BrivoServer"); }

}  // namespace e2e
