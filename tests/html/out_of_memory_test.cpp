// A page written while memory runs out is either the whole page or a failed
// allocation: never a parse that loops for ever (libxml2's HTML parser does
// at some failing allocations) and never a page that reads as empty or cut.
// The heap refuses libxml2's allocations from each point of the parse on.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "platform/html/document.h"
#include "tests/support/alloc/failing_xml_memory.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr unsigned kHangGuardSeconds = 60;

std::string Outer(const html::Document& doc) { return doc.DocumentElement()->OuterHTML(); }

// Exits 0 when every failing point gives the whole page or bad_alloc and
// at least one gives bad_alloc; a loop that never ends is cut by the alarm.
void WriteAtEveryFailingPoint(const std::string& page) {
  alarm(kHangGuardSeconds);
  html::Document whole;
  whole.Write(page, "http://example.test/case");
  const std::string expected = Outer(whole);
  int ranOut = 0;
  for (std::size_t after = 0;; ++after) {
    testsupport::FailingXmlMemory failing;
    failing.Arm(after);
    std::optional<html::Document> doc;
    try {
      doc.emplace();
      doc->Write(page, "http://example.test/case");
    } catch (const std::bad_alloc&) {
      ++ranOut;
      continue;
    }
    failing.Disarm();
    if (Outer(*doc) != expected) std::_Exit(3);
    if (failing.Refused() == 0) break;
  }
  std::_Exit(ranOut > 0 ? 0 : 4);
}

TEST(HtmlOutOfMemory, APageIsWholeOrAFailedAllocation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* fixture : {"sites/google/case_intl.html", "sites/in_po/full_text.html"}) {
    SCOPED_TRACE(fixture);
    const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath(fixture));
    ASSERT_FALSE(page.empty());
    EXPECT_EXIT(WriteAtEveryFailingPoint(page), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
