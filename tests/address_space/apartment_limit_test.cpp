// Memory used up to a real address-space limit while work of an apartment
// runs, and a stop asked for meanwhile. The work's caller hears of the
// failure, the stop takes no thread it cannot have, and nothing ends the
// process.

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "platform/apartment/apartment_thread.h"
#include "platform/apartment/errors.h"
#include "platform/apartment/thread_start.h"
#include "platform/db/server_wait.h"
#include "tests/address_space/limit.h"

namespace addrspace {
namespace {

constexpr int32_t kErrOutOfMemory = 7;

void WorkThatRunsOut() {
  alarm(kHangGuardSeconds);
  LimitAddressSpace();
  apt::ApartmentThread a;
  Hoard hoard;
  int32_t number = 0;
  try {
    // The work takes what is left, and its failure is told with none left.
    a.apartment().Call([&] {
      hoard.TakeAll();
      const std::vector<char> more(kHeadroom);
      (void)more;
    });
  } catch (const com::ComError& e) {
    number = e.Number();
  }
  hoard.blocks.clear();
  std::_Exit(number == kErrOutOfMemory ? 0 : 1);
}

void StopWithNoThreadToHave() {
  alarm(kHangGuardSeconds);
  const db::ServerWaits run([] { return true; });
  LimitAddressSpace();
  Hoard hoard;
  hoard.TakeAll();
  // Its watcher thread cannot start: the stop goes on all the same.
  db::EndServerWaits();
  hoard.blocks.clear();
  std::_Exit(0);
}

void ApartmentWithNoRoomForItsThread() {
  alarm(kHangGuardSeconds);
  LimitAddressSpace();
  Hoard hoard;
  hoard.TakeAll();
  // Room for the error's words, none for a thread's stack.
  hoard.Release(std::size_t{1} << 20);
  int32_t number = 0;
  try {
    const apt::ApartmentThread a;
  } catch (const com::ComError& e) {
    number = e.Number();
  }
  hoard.blocks.clear();
  std::_Exit(number == apt::kErrNoThread ? 0 : 1);
}

TEST_F(AddressSpaceLimitDeathTest, WorkThatRunsOutIsToldToItsCaller) {
  EXPECT_EXIT(WorkThatRunsOut(), ::testing::ExitedWithCode(0), "");
}

// A thread the process has no room for is an error its creator hears, not
// the end of the process.
TEST_F(AddressSpaceLimitDeathTest, AThreadThatCannotStartIsToldToItsCreator) {
  EXPECT_EXIT(ApartmentWithNoRoomForItsThread(), ::testing::ExitedWithCode(0), "");
}

TEST_F(AddressSpaceLimitDeathTest, AStopNeedsNoThreadItCannotHave) {
  EXPECT_EXIT(StopWithNoThreadToHave(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace addrspace
