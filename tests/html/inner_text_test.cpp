// innerText line rules: the conformance table of the classic browser's
// rendering into lines.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/error.h"
#include "tests/html/html_test_support.h"

namespace {

struct TextCase {
  const char* name;
  const char* body;  // content of the BODY
  const char* text;  // innerText of the BODY
};

const TextCase kCases[] = {
    {"collapses_white_space", "  a \t\r\n  b   c  ", "a b c"},
    {"keeps_no_break_spaces", "a&nbsp;&nbsp;b", "a\xC2\xA0\xC2\xA0" "b"},
    {"br_ends_a_line", "a<br>b", "a\r\nb"},
    {"two_brs_two_line_ends", "a<br><br>b", "a\r\n\r\nb"},
    {"no_blank_at_line_end", "a <br>b", "a\r\nb"},
    {"blank_after_br_kept", "a<br> 2)b<br>\n 3)c<br>\n<b>4)</b>", "a\r\n 2)b\r\n3)c\r\n4)"},
    {"div_stands_on_its_own_line", "a<div>b</div>c", "a\r\nb\r\nc"},
    {"nested_blocks_do_not_add_up", "<div><div>a</div></div><div>b</div>", "a\r\nb"},
    {"paragraph_stands_apart", "a<p>b</p>c", "a\r\n\r\nb\r\n\r\nc"},
    {"paragraphs_share_one_empty_line", "<p>a</p><p>b</p>", "a\r\n\r\nb"},
    {"no_breaks_at_start_or_end", "<div><p>a</p></div>", "a"},
    {"br_then_block_end_one_line_end", "<div>a<br></div>b", "a\r\nb"},
    {"inline_elements_flow", "<b>a</b> <i>b</i><span>c</span>", "a bc"},
    {"cells_tab_rows_lines", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
     "a\tb\r\nc\td"},
    {"empty_cell_gives_no_tab", "<table><tr><td></td><td>x</td><td> </td><td>y</td></tr></table>", "x\ty"},
    {"row_of_empty_cells_is_empty", "<table><tr><td></td><td> </td><td>\n</td></tr></table>x", "x"},
    {"list_items_lines", "<ul><li>a</li><li>b</li></ul>", "a\r\nb"},
    {"pre_keeps_white_space", "<pre>a  b\nc</pre>", "a  b\r\nc"},
    {"script_style_comment_hidden", "a<script>var x=1;</script><style>p{}</style><!-- c -->b", "ab"},
    {"entities_decoded", "&lt;a&gt; &amp; &quot;", "<a> & \""},
    {"heading_lines", "x<h1>T</h1>y", "x\r\nT\r\ny"},
};

class InnerTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(InnerTextTable, BodyText) {
  const TextCase& c = GetParam();
  const auto doc = htmltest::Page(std::string("<html><body>") + c.body + "</body></html>");
  EXPECT_EQ(htmltest::First(doc, "body").InnerText(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Rules, InnerTextTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InnerText, DocumentElementLeavesOutTheHead) {
  const auto doc = htmltest::Page("<html><head><title>T</title></head><body>x</body></html>");
  EXPECT_EQ(doc.DocumentElement()->InnerText(), "x");
}

TEST(InnerText, CellTextHasNoLineBreaksOfItsOwn) {
  const auto doc = htmltest::Page("<table><tr><td><div>a</div></td><td> b </td></tr></table>");
  const auto row = doc.GetElementsByTagName("tr").Item(0);
  EXPECT_EQ(row->Cells().Item(0)->InnerText(), "a");
  EXPECT_EQ(row->Cells().Item(1)->InnerText(), "b ");
}

TEST(InnerText, TextNodeDoesNotOfferIt) {
  const auto doc = htmltest::Page("<p>x</p>");
  const auto text = htmltest::First(doc, "p").FirstChild();
  ASSERT_TRUE(text);
  EXPECT_THROW(text->InnerText(), com::ComError);
}

}  // namespace
