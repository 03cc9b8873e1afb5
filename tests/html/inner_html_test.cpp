// innerHTML and outerHTML in the classic browser's form: site patterns are
// written against these exact strings.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/error.h"
#include "tests/html/html_test_support.h"
#include "tests/support/com_error.h"

namespace {

struct MarkupCase {
  const char* name;
  const char* body;    // content of the BODY as the page has it
  const char* markup;  // innerHTML of the BODY
};

const MarkupCase kCases[] = {
    {"upper_case_tags", "<b>x</b><span>y</span>", "<B>x</B><SPAN>y</SPAN>"},
    {"plain_values_unquoted", "<a href=page.htm id=n_1 class=a-b>x</a>", "<A href=page.htm id=n_1 class=a-b>x</A>"},
    {"other_values_quoted", "<a href='/x?a=1&amp;b=2' title=\"a b\">x</a>",
     "<A href=\"/x?a=1&amp;b=2\" title=\"a b\">x</A>"},
    {"empty_value_quoted", "<input value=\"\">", "<INPUT value=\"\">"},
    {"quote_in_value", "<a title='say \"hi\"'>x</a>", "<A title=\"say &quot;hi&quot;\">x</A>"},
    {"bare_attribute", "<input type=checkbox checked><option selected=selected>", "<INPUT type=checkbox checked><OPTION selected></OPTION>"},
    {"class_with_blank", "<span class=\"prevnext next\">n</span>", "<SPAN class=\"prevnext next\">n</SPAN>"},
    {"inline_elements_adjacent", "<center><b><i>Claims</i></b></center>", "<CENTER><B><I>Claims</I></B></CENTER>"},
    {"brs_adjacent", "a<br><br>b<hr>", "a<BR><BR>b\r\n<HR>"},
    {"line_before_block_starts", "<div>a</div><p>b</p><ul><li>c</li><li>d</li></ul>",
     "<DIV>a</DIV>\r\n<P>b</P>\r\n<UL>\r\n<LI>c</LI>\r\n<LI>d</LI></UL>"},
    {"table_rows_and_cells", "<table>\n <tr>\n  <td>Filing date</td>\n  <td>1 May</td>\n </tr>\n</table>",
     "<TABLE>\r\n<TBODY>\r\n<TR><TD>Filing date</TD>\r\n<TD>1 May</TD></TR></TBODY></TABLE>"},
    {"first_cell_follows_row_directly", "<table><tbody><tr><th>h</th><td>v</td></tr></tbody></table>",
     "<TABLE>\r\n<TBODY>\r\n<TR><TH>h</TH>\r\n<TD>v</TD></TR></TBODY></TABLE>"},
    {"text_encoding", "a &amp; b &lt;c&gt; &quot;d&quot; &nbsp;e", "a &amp; b &lt;c&gt; \"d\" &nbsp;e"},
    {"blank_between_inline_kept", "<b>a</b> <i>b</i>", "<B>a</B> <I>b</I>"},
    {"blank_between_blocks_dropped", "<div>a</div>\n\n<div>b</div>\n", "<DIV>a</DIV>\r\n<DIV>b</DIV>"},
    {"comment_kept", "a<!-- note -->b", "a<!-- note -->b"},
    {"script_text_raw", "<script>if (a < b && c) x = '&amp;';</script>",
     "<SCRIPT>if (a < b && c) x = '&amp;';</SCRIPT>"},
    {"unknown_tag_upper_case", "<debme src=a.swf></debme>", "<DEBME src=a.swf></DEBME>"},
    {"non_ascii_value_quoted", "<a title=\"\xE4\xB8\xAD\">\xE4\xB8\xAD</a>", "<A title=\"\xE4\xB8\xAD\">\xE4\xB8\xAD</A>"},
};

class InnerHtmlTable : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(InnerHtmlTable, BodyMarkup) {
  const MarkupCase& c = GetParam();
  const auto doc = htmltest::Page(std::string("<html><body>") + c.body + "</body></html>");
  EXPECT_EQ(htmltest::First(doc, "body").InnerHTML(), c.markup);
}

INSTANTIATE_TEST_SUITE_P(ClassicForm, InnerHtmlTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InnerHtml, SitePatternsMatchTheLabelCells) {
  // The label patterns of the result pages: label cell, CR LF, value cell.
  const auto doc = htmltest::Page(
      "<table><tr><td class=l>Australian application number</td>\n"
      "<td>2010100001</td></tr>\n<tr><td>Address for legal service</td><td valign=top>1 Main St</td></tr></table>");
  const std::string page = doc.DocumentElement()->InnerHTML();
  EXPECT_NE(page.find(">Australian application number</TD>\r\n<TD>2010100001</TD>"), std::string::npos) << page;
  EXPECT_NE(page.find(">Address for legal service</TD>\r\n<TD valign=top>1 Main St</TD>"), std::string::npos);
}

TEST(InnerHtml, DocumentElementHoldsHeadAndBody) {
  const auto doc = htmltest::Page("<html><head><title>T</title></head><body><p>x</p></body></html>");
  EXPECT_EQ(doc.DocumentElement()->InnerHTML(), "<HEAD><TITLE>T</TITLE></HEAD><BODY>\r\n<P>x</P></BODY>");
}

TEST(OuterHtml, ElementTextAndComment) {
  const auto doc = htmltest::Page("<body><div id=d>a<!--c--><b>b</b></div></body>");
  const auto div = htmltest::ById(doc, "d");
  EXPECT_EQ(div.OuterHTML(), "<DIV id=d>a<!--c--><B>b</B></DIV>");
  const auto nodes = div.ChildNodes();
  ASSERT_EQ(nodes.Length(), 3);
  EXPECT_EQ(nodes.Item(0)->OuterHTML(), "a");
  EXPECT_EQ(nodes.Item(1)->OuterHTML(), "<!--c-->");
}

TEST(OuterHtml, TableStartsWithoutLineBreak) {
  const auto doc = htmltest::Page("<table><tr><td>1</td></tr></table>");
  EXPECT_EQ(htmltest::First(doc, "table").OuterHTML(), "<TABLE>\r\n<TBODY>\r\n<TR><TD>1</TD></TR></TBODY></TABLE>");
}

TEST(SetInnerHtml, ReplacesContentAndKeepsOldHandles) {
  auto doc = htmltest::Page("<div id=loadingDiv><span id=old>wait</span></div>");
  auto div = htmltest::ById(doc, "loadingDiv");
  const auto old = htmltest::ById(doc, "old");
  div.SetInnerHTML(
      "<table class=\"tableType3\" id = \"tabLawStatus\"><tbody>"
      "<tr><td>Event date :</td><td>2010-01-02</td></tr></tbody></table>");
  EXPECT_EQ(div.InnerHTML(),
            "<TABLE class=tableType3 id=tabLawStatus>\r\n<TBODY>\r\n<TR><TD>Event date :</TD>\r\n"
            "<TD>2010-01-02</TD></TR></TBODY></TABLE>");
  EXPECT_EQ(htmltest::ById(doc, "tabLawStatus").Rows().Length(), 1);
  EXPECT_FALSE(doc.GetElementById("old"));
  EXPECT_EQ(old.InnerText(), "wait");
  EXPECT_FALSE(old.ParentElement());
}

TEST(SetInnerHtml, FragmentFollowsTheWhiteSpaceRule) {
  auto doc = htmltest::Page("<div id=d></div>");
  auto div = htmltest::ById(doc, "d");
  div.SetInnerHTML("\n <b>bold</b> <i>x</i> tail\n<div>\n</div>\n");
  EXPECT_EQ(div.InnerHTML(), "<B>bold</B> <I>x</I> tail\n\r\n<DIV></DIV>");
  div.SetInnerHTML("");
  EXPECT_EQ(div.InnerHTML(), "");
}

TEST(SetInnerHtml, FragmentLineBreakBetweenInlineReadsAsBlank) {
  auto doc = htmltest::Page("<div id=d></div>");
  auto div = htmltest::ById(doc, "d");
  div.SetInnerHTML("<span id=l>Title:</span>\n<span>PUMP</span>");
  EXPECT_EQ(div.InnerHTML(), "<SPAN id=l>Title:</SPAN><SPAN>PUMP</SPAN>");
  EXPECT_EQ(div.InnerText(), "Title: PUMP");
  EXPECT_EQ(htmltest::ById(doc, "l").NextSibling()->InnerText(), "PUMP");
}

TEST(SetInnerHtml, ReadOnlyOnTablePartsAsTheClassicBrowser) {
  auto doc = htmltest::Page("<table><tr><td>1</td></tr></table>");
  auto table = htmltest::First(doc, "table");
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { table.SetInnerHTML("<tr><td>2</td></tr>"); }), 600);
  auto cell = htmltest::First(doc, "td");
  cell.SetInnerHTML("<i>2</i>");
  EXPECT_EQ(table.InnerText(), "2");
}

}  // namespace
