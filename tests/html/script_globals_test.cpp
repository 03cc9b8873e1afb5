// Globals of the page's scripts, read from the page text.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/error.h"
#include "tests/html/html_test_support.h"
#include "tests/support/com_error.h"

namespace {

using Kind = html::ScriptValue::Kind;

struct GlobalCase {
  const char* script;
  const char* name;
  Kind kind;
  const char* text;
};

const GlobalCase kCases[] = {
    {"var url = \"http://pic.test:8080/a/b.tif\";", "url", Kind::kString, "http://pic.test:8080/a/b.tif"},
    {"var s = 'it\\'s \\u4e2d\\x41\\n';", "s", Kind::kString, "it's \xE4\xB8\xAD" "A\n"},
    {"var n = 12;", "n", Kind::kNumber, "12"},
    {"var f = -0.50, h = 0x1F;", "f", Kind::kNumber, "-0.5"},
    {"var f = -0.50, h = 0x1F;", "h", Kind::kNumber, "31"},
    {"var flag = false", "flag", Kind::kBoolean, "False"},
    {"var t = true;", "t", Kind::kBoolean, "True"},
    {"var z = null;", "z", Kind::kNull, ""},
    {"var u;", "u", Kind::kUndefined, ""},
    {"var a = [\"x\", 'y',];", "a", Kind::kArray, "[\"x\", 'y',]"},
    {"var o = {id: 1, 'k': [2, {x: null}]};", "o", Kind::kObject, "{id: 1, 'k': [2, {x: null}]}"},
    {"var last = 1;\nvar last = 2;", "last", Kind::kNumber, "2"},
    {"<!--\nvar c = 'in comment marks';\n// -->", "c", Kind::kString, "in comment marks"},
    {"/* var x = 1; */ var y = \"/* not a comment */\";", "y", Kind::kString, "/* not a comment */"},
    {"var r = /['{]/g.test(q) ? 1 : 2; var after = 'ok';", "after", Kind::kString, "ok"},
    {"var d = new Array(\"p1\", \"p2\");", "d", Kind::kArray, "new Array(\"p1\", \"p2\")"},
};

class ScriptGlobalTable : public ::testing::TestWithParam<GlobalCase> {};

TEST_P(ScriptGlobalTable, ReadsTheLiteral) {
  const GlobalCase& c = GetParam();
  const auto doc = htmltest::Page(std::string("<html><head><script>") + c.script + "</script></head></html>");
  const html::ScriptValue v = doc.GetScriptGlobal(c.name);
  EXPECT_EQ(v.GetKind(), c.kind) << c.script;
  EXPECT_EQ(v.Text(), c.text) << c.script;
}

INSTANTIATE_TEST_SUITE_P(Literals, ScriptGlobalTable, ::testing::ValuesIn(kCases));

TEST(ScriptGlobals, ArrayElements) {
  const auto doc = htmltest::Page("<script>var figureUrls = ['a.gif', 'b.gif']; var e = [];</script>");
  const auto urls = doc.GetScriptGlobal("figureUrls");
  EXPECT_EQ(urls.Length(), 2);
  EXPECT_EQ(urls.Item(0).Text(), "a.gif");
  EXPECT_EQ(urls.Item(5).GetKind(), Kind::kUndefined);
  EXPECT_EQ(doc.GetScriptGlobal("e").Item(0).Text(), "");
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { (void)urls.Item(0).Item(0); }), 438);
}

TEST(ScriptGlobals, MissingLocalOrNotALiteralRaises) {
  const auto doc = htmltest::Page(
      "<script>function f() { var local = 1; }\nvar computed = f() + 1;\nvar keyNumber = 'K1';</script>"
      "<script src=lib.js>var fromSrc = 1;</script>"
      "<script language=vbscript>var vb = 1</script>");
  EXPECT_EQ(doc.GetScriptGlobal("keyNumber").Text(), "K1");
  for (const char* name : {"missing", "local", "computed", "fromSrc", "vb", "KEYNUMBER"}) {
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { (void)doc.GetScriptGlobal(name); }), 438) << name;
  }
}

TEST(ScriptGlobals, NestingBeyondTheReaderGivesUpThePage) {
  const std::string deep_blocks = "var before = 'b';\n" + std::string(5000, '{') + "var inner = 1;";
  std::string signs;
  for (int i = 0; i < 5000; ++i) signs += "- ";
  const std::string deep_minus = "var n = " + signs + "1; var after = 'a';";
  const std::string deep_parens = "var p = " + std::string(5000, '(') + "1; var after = 'a';";
  const auto blocks = htmltest::Page("<script>" + deep_blocks + "</script>");
  for (const char* name : {"before", "inner"}) {
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { (void)blocks.GetScriptGlobal(name); }), 438) << name;
  }
  const auto minus = htmltest::Page("<script>" + deep_minus + "</script>");
  EXPECT_EQ(minus.GetScriptGlobal("after").Text(), "a");
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { (void)minus.GetScriptGlobal("n"); }), 438);
  const auto parens = htmltest::Page("<script>" + deep_parens + "</script>");
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { (void)parens.GetScriptGlobal("p"); }), 438);
}

TEST(ScriptGlobals, GlobalsFollowTheWrittenPage) {
  html::Document doc;
  doc.Write("<script>var documentId = 'A';</script>");
  EXPECT_EQ(doc.GetScriptGlobal("documentId").Text(), "A");
  doc.Write("<script>var documentId = 'B';</script>");
  EXPECT_EQ(doc.GetScriptGlobal("documentId").Text(), "B");
}

}  // namespace
