// A case page written while the process has little or no memory left under
// a real address-space limit: each write ends, with the whole page or a
// failed allocation (libxml2's HTML parser loops for ever at some failing
// allocations of its own, as a download worker did on an 8 KB case page).

#include <unistd.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "platform/com/error.h"
#include "platform/html/document.h"
#include "tests/address_space/limit.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace addrspace {
namespace {

constexpr int32_t kErrOutOfMemory = 7;
constexpr std::size_t kMostLeft = std::size_t{512} << 10;
constexpr std::size_t kStep = std::size_t{2} << 10;
constexpr const char* kUrl = "http://example.test/case";

void WriteWithLittleLeft(const std::string& page) {
  alarm(kHangGuardSeconds);
  html::Document whole;
  whole.Write(page, kUrl);
  const std::string expected = whole.DocumentElement()->OuterHTML();
  LimitAddressSpace();
  int ranOut = 0;
  for (std::size_t left = 0; left <= kMostLeft; left += kStep) {
    std::optional<html::Document> doc;
    {
      Hoard hoard;
      hoard.TakeAll(64);
      hoard.Release(left);
      try {
        doc.emplace();
        doc->Write(page, kUrl);
      } catch (const std::bad_alloc&) {
        doc.reset();
      } catch (const com::ComError& e) {
        if (e.Number() != kErrOutOfMemory) std::_Exit(3);
        doc.reset();
      }
    }
    if (!doc) {
      ++ranOut;
    } else if (doc->DocumentElement()->OuterHTML() != expected) {
      std::_Exit(4);
    }
  }
  std::_Exit(ranOut > 0 ? 0 : 5);
}

TEST_F(AddressSpaceLimitDeathTest, APageWrittenWithLittleLeftEnds) {
  const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
  ASSERT_FALSE(page.empty());
  EXPECT_EXIT(WriteWithLittleLeft(page), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace addrspace
