/*
 * Runs a site's cases through the engine's own steps while calling a test's hooks between them.
 * HookedSite registers HookedAdapter under the site's program ID, so the engine creates it like a
 * real adapter. The two meet only in one process-wide State: At leaves the hooks there, and DoWork
 * counts the case, then calls during, loads the row, calls loaded, finishes the case and calls
 * after.
 */
#include "tests/host/hooked_site.h"

#include <memory>
#include <utility>

#include "engine/controller/server_prog_id.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/mod_common.h"
#include "engine/runtime/per_case_driver.h"
#include "platform/com/error.h"
#include "tests/support/stub_site_server.h"

namespace hosttest {
namespace {

// The mutex guards started and fetched only; moments is read without it, so it must not change
// during a run.
struct State {
  std::mutex mutex;
  SiteMoments moments;
  int started = 0;
  std::map<std::string, int> fetched;
};

State& Shared() {
  static State state;
  return state;
}

class HookedAdapter : public testsupport::StubSiteServer {
 public:
  ~HookedAdapter() override {
    if (initialized_) brivo::modCommon::Clean();
  }
  std::string TypeName() const override { return "clsTestServer"; }
  int32_t Init(apt::Proxy controller, const std::string& base, const std::string& app, const std::string& vmBase,
               const std::string& user, const std::string& lang, const std::string& proxyIP,
               const std::string& proxyPort) override {
    // Set before the hook and Init, so that the destructor cleans up even when one of them throws.
    initialized_ = true;
    if (const auto start = Shared().moments.start) start();
    return brivo::modCommon::Init(std::move(controller), base, app, vmBase, user, lang, proxyIP, proxyPort);
  }
  void BeginWork(int32_t site, const std::string& id, int32_t workType, apt::Proxy browser) override {
    brivo::modCommon::BeginWork(shared_from_this(), site, id, workType, std::move(browser));
  }
  void DoWork() override {
    brivo::modCommon::InitDoWork();
    brivo::AdapterState& s = brivo::ThreadAdapterState();
    int n = 0;
    {
      // Released before the hook runs: a hook that calls Started() would otherwise lock the same
      // mutex twice.
      const std::lock_guard lock(Shared().mutex);
      n = ++Shared().started;
      ++Shared().fetched[s.g_strQueryOrIPID];
    }
    if (const auto during = Shared().moments.during) during(n);
    try {
      brivo::modCommon::LoadCurrentIP();
      // Reports every requested item as done; skipped when the row could not be loaded.
      s.g_ret = s.g_lngWorkType;
    } catch (const com::ComError&) {  // FinishIP records the case as failed
    }
    if (const auto loaded = Shared().moments.loaded) loaded(n);
    brivo::modCommon::FinishIP();
    if (const auto after = Shared().moments.after) after(n);
  }

 private:
  bool initialized_ = false;
};

}  // namespace

HookedSite::HookedSite(int32_t site) {
  Reset();
  class_.emplace(brivo::modCommon::GetServerProgID(site), [] { return std::make_shared<HookedAdapter>(); });
}

// The hooks are dropped because they may refer to locals of the test that set them.
HookedSite::~HookedSite() {
  Reset();
  Shared().moments = {};
}

void HookedSite::At(SiteMoments moments) { Shared().moments = std::move(moments); }

int HookedSite::Started() const {
  const std::lock_guard lock(Shared().mutex);
  return Shared().started;
}

std::map<std::string, int> HookedSite::Fetched() const {
  const std::lock_guard lock(Shared().mutex);
  return Shared().fetched;
}

void HookedSite::Reset() {
  const std::lock_guard lock(Shared().mutex);
  Shared().started = 0;
  Shared().fetched.clear();
}

}  // namespace hosttest
