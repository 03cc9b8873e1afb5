/*
 * Prepares the thread-wide state that a fetch test reads and writes, and clears it again
 * afterwards. That state belongs to the thread rather than to the fixture, so without the resets
 * one test would see the session, site and error text of another.
 */
#pragma once
// A fresh adapter-thread state with a context object, a fake clock, the
// texts the fetch procedures write and a current case.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "bll/bll_state.h"
#include "bll/entities/case_info.h"
#include "bll/enums.h"
#include "common/common_main.h"
#include "engine/runtime/adapter_state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/log_file.h"
#include "tests/support/temp_dir.h"

namespace runtimetest {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::ResetThreadAdapterState();
    auto& s = state();
    s.g_Common = korm::CreateCommonMain(dir.path(), "App", dir.path());
    s.g_Common->g_UnAttendedExecution = true;
    brivo::ThreadBllState().g_clsCommon = s.g_Common;  // clsSiteProxy reads the thread's context there
    s.g_CaseInfo = std::make_shared<brivo::CaseInfo>();
    s.g_lngWorkType = brivo::wtDownDoc;
    s.g_strQueryOrIPID = "case-1";
    // Bracketed markers show in an expected text which entry was used: a failed document gives
    // "[doc]:Url:...".
    s.WN_DownDoc = "[doc]";
    s.Err_GetPageDataSend = "[send]";
    s.Err_GetPageDataReturn = "[return]";
    s.Err_GetPageDataReturnZeroByte = "[zero]";
    s.Err_SaveToFile = "[save]";
    s.Err_GetHtmlPageSend = "[page]";
    s.Err_LoginServer = "[login]";
    s.WN_ConnectToServer = "[connect]";
  }
  void TearDown() override {
    brivo::ResetThreadAdapterState();
    brivo::ThreadBllState().g_clsCommon.reset();
  }

  static brivo::AdapterState& state() { return brivo::ThreadAdapterState(); }
  std::string Log() const { return testsupport::ReadRunLog(dir.path(), "BrivoServer"); }
  // The total on the fake clock so far; the difference of two readings measures one step.
  long long PausedMs() const { return static_cast<long long>(clock.TickCount()); }
  std::string ErrInfo() const { return state().g_CaseInfo->ErrInfo(); }

  testsupport::TempDir dir;
  testsupport::FakeClock clock;
  // Declared after the clock it refers to, and so destroyed before it.
  testsupport::ScopedClock scoped{clock};
  testsupport::FixtureServer server;
};

// Counts without overlap: "aa" is found twice in "aaaa". The part must not be empty, since the
// search moves on by its length.
inline size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
  return n;
}

}  // namespace runtimetest
