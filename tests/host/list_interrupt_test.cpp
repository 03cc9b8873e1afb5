// brivo list against a site that never answers its result page: Ctrl-C
// cancels the fetch at once, as it stops a download, also where the process
// was started with SIGINT ignored (a job started in the background).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "host/base_directory.h"
#include "platform/http/transfer_control.h"
#include "tests/host/program_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ListInterrupt, CtrlCStopsTheFetchOfAPageThatNeverComes) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  testsupport::FixtureServer site;
  auto gate = std::make_shared<testsupport::Gate>();
  site.On({.path = "/results"}, testsupport::Reply::Ok("<html></html>").WaitFor(gate));

  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &before);
  std::atomic<bool> ended{false};
  // Presses Ctrl-C once the page is asked for; lets the page through when
  // the press went unheard, so a broken run ends instead of hanging.
  std::thread presser([&] {
    const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (site.Requests().empty() && std::chrono::steady_clock::now() < asked)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(::getpid(), SIGINT);
    const auto heard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended && std::chrono::steady_clock::now() < heard)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    gate->Open();
  });
  const hosttest::Outcome o = hosttest::RunInProcess(
      {"list", "--base", base, "--site", "20", "--query", "q", "--url", site.Url("/results")});
  ended = true;
  presser.join();
  struct sigaction after {};
  sigaction(SIGINT, &before, &after);

  EXPECT_EQ(o.code, 130) << o.out << o.err;
  EXPECT_NE(o.out.find("Interrupted before any case was stored"), std::string::npos) << o.out;
  EXPECT_EQ(after.sa_handler, SIG_IGN) << "the handler in force before the run comes back";
  EXPECT_FALSE(http::TransfersCancelled()) << "later requests go out again";
}

}  // namespace
