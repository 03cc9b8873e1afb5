// A started program inherits no descriptor above standard error but the
// ones kept, whether the kernel closes them in one call or one by one.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "updater/inherited_descriptors.h"

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(InheritedDescriptors, EveryDescriptorAboveStandardErrorButTheOnesKeptIsClosed) {
  for (const auto closeAll : {&tarnex::CloseInheritedDescriptors, &tarnex::CloseInheritedDescriptorsOneByOne}) {
    for (const int keeping : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << keeping << " kept");
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Below, between and above the ones kept, and far above them all.
        const int low = ::open("/dev/null", O_RDONLY);
        const int kept = ::open("/dev/null", O_RDONLY);
        const int between = ::open("/dev/null", O_RDONLY);
        const int alsoKept = ::open("/dev/null", O_RDONLY);
        const int high = ::open("/dev/null", O_RDONLY);
        const int far = ::dup2(low, 900);
        if (low < 3 || kept < 3 || between < 3 || alsoKept < 3 || high < 3 || far != 900) ::_exit(10);
        // Given in either order.
        closeAll(keeping == 2 ? alsoKept : keeping == 1 ? kept : -1, keeping == 2 ? kept : -1);
        if (!IsOpen(0) || !IsOpen(1) || !IsOpen(2)) ::_exit(11);
        if (IsOpen(low) || IsOpen(between) || IsOpen(high) || IsOpen(far)) ::_exit(12);
        if (IsOpen(kept) != (keeping >= 1) || IsOpen(alsoKept) != (keeping == 2)) ::_exit(13);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

}  // namespace
