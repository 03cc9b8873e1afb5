// A document that libxml2 could not read for want of memory is a failed
// allocation, never a damaged or empty document: a language file read
// under memory pressure must not turn into a table of no texts.

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "platform/xml/document.h"
#include "platform/xml/node_kind.h"
#include "tests/support/alloc/failing_xml_memory.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kStrings = 40;

TEST(XmlOutOfMemory, ALoadThatRanOutRaisesInsteadOfReadingNothing) {
  testsupport::TempDir dir;
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<strings>\n";
  for (int i = 0; i < kStrings; ++i) {
    text += "  <string id=\"Key" + std::to_string(i) + "\" value=\"Text " + std::to_string(i) + "\"/>\n";
  }
  text += "</strings>\n";
  const std::string path = dir.Write("Languageen-US.xml", text);

  int ranOut = 0;
  bool loaded = false;
  for (std::size_t after = 0; after < 3000 && !loaded; after += 3) {
    SCOPED_TRACE(after);
    xml::Document doc;
    testsupport::FailingXmlMemory failing;
    failing.Arm(after);
    try {
      loaded = doc.Load(path);
      failing.Disarm();
      // Read whole, or raised: never a document that reads as damaged.
      ASSERT_TRUE(loaded) << doc.ParseError().errorCode << " " << doc.ParseError().reason;
      int strings = 0;
      for (const xml::Node& node : doc.DocumentElement()->ChildNodes())
        strings += node.NodeType() == xml::NodeKind::kElement ? 1 : 0;
      EXPECT_EQ(strings, kStrings);
    } catch (const std::bad_alloc&) {
      failing.Disarm();
      ++ranOut;
    }
  }
  EXPECT_TRUE(loaded);
  EXPECT_GT(ranOut, 0);
}

}  // namespace
