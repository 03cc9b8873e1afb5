// Pages written the way the patent sites write them, read the way the site
// adapters read them: their regular expressions over innerHTML and
// innerText, and their walks over rows, cells and siblings. Grouped by the
// rule of the object model that each read depends on.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/com/error.h"
#include "platform/regex/regexp.h"
#include "tests/html/html_test_support.h"

namespace {

using Read = std::string (*)(const html::Document& doc, std::string_view arg);

struct SiteCase {
  const char* name;
  const char* page;
  Read read;
  const char* arg;
  const char* expected;
};

constexpr const char* kNoMatch = "<no match>";
constexpr const char* kRaises = "<raises>";

std::string TrimBlanks(std::string s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string RemoveAll(std::string s, std::string_view what) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
  return s;
}

// The captures of the first match, joined by "|".
std::string Captures(std::string_view text, std::string_view pattern, bool ignore_case = false,
                     int32_t only = -1) {
  re::RegExp re;
  re.SetPattern(pattern);
  re.SetIgnoreCase(ignore_case);
  const auto matches = re.Execute(text);
  if (matches.Count() == 0) return kNoMatch;
  const auto& subs = matches.Item(0).SubMatches();
  if (only >= 0) return subs.Item(only).value_or("");
  std::string out;
  for (int32_t k = 0; k < subs.Count(); ++k) {
    if (k > 0) out += '|';
    out += subs.Item(k).value_or("");
  }
  return out;
}

// The first capture of the pattern over the document element's innerHTML.
std::string PageMatch(const html::Document& doc, std::string_view pattern) {
  return Captures(doc.DocumentElement()->InnerHTML(), pattern, false, 0);
}

// The claims between the rules after the "Claims" heading (tags in either case).
std::string ClaimsBetweenRules(const html::Document& doc, std::string_view) {
  return Captures(doc.DocumentElement()->InnerHTML(),
                  "\\<CENTER\\>\\<B\\>\\<I\\>Claims(.|\\n)*?\\<HR\\>((.|\\n)*?)\\<hr\\>", true, 1);
}

std::string Text(const html::Document& doc, std::string_view id) { return htmltest::ById(doc, id).InnerText(); }

// The innerText of each row, joined by "|".
std::string RowTexts(const html::Document& doc, std::string_view id) {
  std::string out;
  for (const auto& row : htmltest::ById(doc, id).Rows()) out += row.InnerText() + "|";
  return out;
}

std::string ChildNames(const html::Document& doc, std::string_view id) {
  std::string out;
  for (const auto& n : htmltest::ById(doc, id).ChildNodes()) out += n.NodeName() + ",";
  return out;
}

// Granted patents' priority table: an empty row of 5 cells, rows of 4 cells,
// an empty last row; lines of cell 0, TAB, cell 3.
std::string GrantedPriority(const html::Document& doc, std::string_view id) {
  const auto rows = htmltest::ById(doc, id).Rows();
  const int32_t n = rows.Length();
  if (n < 3 || rows.Item(0)->Cells().Length() != 5 || rows.Item(1)->Cells().Length() != 4 ||
      !TrimBlanks(rows.Item(0)->InnerText()).empty() || !TrimBlanks(rows.Item(n - 1)->InnerText()).empty()) {
    return "<shape>";
  }
  std::string out;
  for (int32_t r = 1; r < n - 1; ++r) {
    const auto cells = rows.Item(r)->Cells();
    out += TrimBlanks(cells.Item(0)->InnerText()) + "\t" + TrimBlanks(cells.Item(3)->InnerText()) + "\r\n";
  }
  return out;
}

// Australian priority table: rows from 2 that give text; every trimmed cell
// followed by a TAB.
std::string AustralianPriority(const html::Document& doc, std::string_view id) {
  const auto rows = htmltest::ById(doc, id).Rows();
  std::string out;
  for (int32_t r = 2; r < rows.Length(); ++r) {
    if (TrimBlanks(rows.Item(r)->InnerText()).empty()) continue;
    if (!out.empty()) out += "\r\n";
    for (const auto& cell : rows.Item(r)->Cells()) out += RemoveAll(TrimBlanks(cell.InnerText()), "\r\n") + "\t";
  }
  return out;
}

// The Hong Kong register's label: the untrimmed text of row 1, cell 1 of
// the first table whose row 1 has four cells.
std::string PublicationLabel(const html::Document& doc, std::string_view) {
  for (const auto& table : doc.GetElementsByTagName("table")) {
    const auto rows = table.Rows();
    if (rows.Length() >= 2 && rows.Item(1)->Cells().Length() == 4) return rows.Item(1)->Cells().Item(1)->InnerText();
  }
  return "<none>";
}

// Google's next-page control: of the spans in "foot", the last reading
// exactly "Next"; the id of its parent.
std::string NextControl(const html::Document& doc, std::string_view) {
  std::string found = "<none>";
  for (const auto& span : htmltest::ById(doc, "foot").GetElementsByTagName("span")) {
    if (span.InnerText() == "Next") found = span.ParentElement()->Id();
  }
  return found;
}

// CNIPR: T2 is the first child of the node after T1; T3 follows T2's parent;
// the claims node follows T3, or stands two after it when a comment follows.
std::string RecordWalk(const html::Document& doc, std::string_view) {
  const auto t1 = htmltest::ById(doc, "t1");
  const auto t2 = t1.NextSibling()->FirstChild();
  const auto t3 = t2->ParentElement()->NextSibling();
  const auto n = t3->NextSibling();
  const auto claims = n->NodeType() == html::NodeKind::kComment ? n->NextSibling()->NextSibling() : n->NextSibling();
  return t2->Id() + "," + t3->Id() + "," + claims->Id();
}

// Canadian summary: the value is the labelled element's next sibling.
std::string NextSiblingText(const html::Document& doc, std::string_view id) {
  const auto next = htmltest::ById(doc, id).NextSibling();
  if (!next) return "<none>";
  return next->NodeName() + ":" + (next->NodeType() == html::NodeKind::kElement ? next->InnerText() : next->NodeValue());
}

// Google: the raw node value of the node right after the first bold label.
std::string ValueAfterBold(const html::Document& doc, std::string_view) {
  const auto next = htmltest::First(doc, "b").NextSibling();
  return next ? next->NodeValue() : "<none>";
}

// Indian parties: entry n of a cell's text.
std::string PartyEntry(const html::Document& doc, std::string_view pattern) {
  return Captures(htmltest::First(doc, "td").InnerText(), pattern);
}

// EPO: the classification row's text.
std::string TextMatch(const html::Document& doc, std::string_view pattern) {
  return Captures(TrimBlanks(htmltest::First(doc, "td").InnerText()), pattern);
}

// A page-script global (name[0]: element 0 of an array) as text.
std::string Global(const html::Document& doc, std::string_view name) {
  try {
    if (name.size() > 3 && name.substr(name.size() - 3) == "[0]") {
      return doc.GetScriptGlobal(name.substr(0, name.size() - 3)).Item(0).Text();
    }
    return doc.GetScriptGlobal(name).Text();
  } catch (const com::ComError&) {
    return kRaises;
  }
}

// An attribute as the page wrote it: arg "id:attribute".
std::string Attribute(const html::Document& doc, std::string_view arg) {
  const auto colon = arg.find(':');
  return htmltest::ById(doc, arg.substr(0, colon)).GetAttribute(arg.substr(colon + 1)).value_or("<none>");
}

std::string Markup(const html::Document& doc, std::string_view id) { return htmltest::ById(doc, id).InnerHTML(); }

// The names of the inputs and selects that a form's post gathers.
std::string FormFields(const html::Document& doc, std::string_view id) {
  const auto form = htmltest::ById(doc, id);
  std::string out;
  for (const auto& input : form.GetElementsByTagName("input")) out += input.Name() + ",";
  for (const auto& select : form.GetElementsByTagName("select")) out += select.Name() + ",";
  return out;
}

const SiteCase kMarkupLines[] = {
    {"korean_title_list", "<dl><dt>Title of Invention</dt><dd>METHOD</dd></dl>", PageMatch,
     ">Title of Invention.*?\\r\\n<DD>(.*?)</DD>", "METHOD"},
    {"korean_title_rest_of_line",
     "<div id=biblio>\n<dl>\n  <dt>Title of Invention <span class=num>(54)</span></dt>\n"
     "  <dd>SEMICONDUCTOR DEVICE</dd>\n  <dt>Abstract</dt><dd>x</dd>\n</dl></div>",
     PageMatch, ">Title of Invention.*?\\r\\n<DD>(.*?)</DD>", "SEMICONDUCTOR DEVICE"},
    {"korean_title_in_table_of_lists",
     "<table><tr><td><dl><dt>Title of Invention</dt>\n<dd>PUMP</dd></dl></td></tr></table>", PageMatch,
     ">Title of Invention.*?\\r\\n<DD>(.*?)</DD>", "PUMP"},
    {"australian_label_cell_then_value",
     "<table>\n<tr>\n<td class=label>Filing date</td>\n<td>1 May 2010</td>\n</tr>\n</table>", PageMatch,
     ">Filing date</TD>\\r\\n<TD>(.*?)</TD>", "1 May 2010"},
    {"australian_value_with_line_break_in_page", "<table><tr><td>Filing date</td><td>1 May\n2010</td></tr></table>",
     PageMatch, ">Filing date</TD>\\r\\n<TD>(.*?)</TD>", kNoMatch},
    {"us_claims_between_rules",
     "<center><b><i>Claims</i></b></center> <hr> <br><br>What is claimed is: 1. A pump. <hr> <center>x</center>",
     ClaimsBetweenRules, "", "<BR><BR>What is claimed is: 1. A pump. \r\n"},
};

const SiteCase kCellText[] = {
    {"us_granted_priority_empty_rows",
     "<table id=p><tr><td></td><td></td><td></td><td></td><td></td></tr>"
     "<tr><td>US 60/123</td><td></td><td></td><td>Jan., 2001</td></tr>"
     "<tr><td>US 60/456</td><td></td><td></td><td>Feb., 2001</td></tr>"
     "<tr><td></td><td></td><td></td><td></td></tr></table>",
     GrantedPriority, "p", "US 60/123\tJan., 2001\r\nUS 60/456\tFeb., 2001\r\n"},
    {"australian_one_empty_row_one_line",
     "<table id=p><tr><td colspan=3>Priority</td></tr><tr><th>Number</th><th>Date</th><th>Country</th></tr>\n"
     "<tr>\n<td> </td>\n<td></td>\n<td></td>\n</tr>\n"
     "<tr>\n<td>\n2009901234\n</td>\n<td>01 Jan 2009</td>\n<td>AU</td>\n</tr></table>",
     AustralianPriority, "p", "2009901234\t01 Jan 2009\tAU\t"},
    {"tab_only_between_cells_with_text",
     "<table id=t><tr><td>a</td><td></td><td><b></b></td><td>b</td><td>\n</td></tr></table>", RowTexts, "t",
     "a\tb|"},
    {"row_text_skips_empty_cells",
     "<table id=t><tr><td>a</td><td></td><td>b</td></tr><tr><td></td><td></td></tr></table>", RowTexts, "t",
     "a\tb||"},
};

const SiteCase kTrailingBlank[] = {
    {"hk_label_keeps_blank",
     "<table><tr><td>x</td></tr><tr><td></td><td>Publication Number: </td><td>HK1</td><td></td></tr></table>",
     PublicationLabel, "", "Publication Number: "},
    {"hk_label_through_inline", "<table><tr><td>x</td></tr><tr><td></td><td><b>\xE7\x99\xBC\xE8\xA1\xA8\xE7\xB7\xA8"
     "\xE8\x99\x9F: </b></td><td>HK1</td><td></td></tr></table>",
     PublicationLabel, "", "\xE7\x99\xBC\xE8\xA1\xA8\xE7\xB7\xA8\xE8\x99\x9F: "},
    {"google_next_with_blank_not_taken",
     "<div id=foot><a id=one><span>Next </span></a><a id=two><span>next</span></a></div>", NextControl, "",
     "<none>"},
    {"google_next_taken", "<div id=foot><a id=one><span>Next</span></a> <a id=two><span>Next</span></a></div>",
     NextControl, "", "two"},
    {"block_ends_without_blank", "<div id=d>Next <b>page </b></div>", Text, "d", "Next page"},
    {"line_end_drops_blank", "<span id=s>a <br></span>", Text, "s", "a\r\n"},
};

const SiteCase kTablePartsInWrappers[] = {
    {"rows_in_font", "<table id=t><font size=2><tr><td>a</td></tr><tr><td>b</td></tr></font></table>", RowTexts, "t",
     "a|b|"},
    {"rows_in_nested_wrappers", "<table id=t><span><b><tr><td>a</td></tr></b></span><tr><td>b</td></tr></table>",
     RowTexts, "t", "a|b|"},
    {"cells_in_wrapper", "<table id=t><tr><b><td>a</td><td>b</td></b></tr></table>", RowTexts, "t", "a\tb|"},
    {"wrapper_gone_from_markup", "<table id=t><font size=2><tr><td>a</td></tr></font></table>", PageMatch,
     "<TABLE id=t>((.|\\n)*)</TABLE>", "\r\n<TBODY>\r\n<TR><TD>a</TD></TR></TBODY>"},
    {"wrapper_inside_cell_stays", "<table id=t><tr><td><font size=2>a</font></td></tr></table>", PageMatch,
     "<TD>(.*?)</TD>", "<FONT size=2>a</FONT>"},
    // A pseudo-tag between rows never closed holds the rows after it; each
    // row start closes the open row, as the classic browser's did.
    {"us_pseudo_tag_between_open_rows",
     "<table id=t><tr><td>1</td><td>a</td>\n<DOCS: 830>\n<tr><td>2</td><td>b</td>\n<tr><td>3</td><td>c</td>\n"
     "</table>",
     RowTexts, "t", "1\ta|2\tb|3\tc|"},
    {"us_pseudo_tags_after_each_open_row",
     "<table id=t><tr><td>1</td>\n<DOCS: 1>\n<tr><td>2</td>\n<DOCS: 2>\n<tr><td>3</td></table>", RowTexts, "t",
     "1|2|3|"},
    {"us_pseudo_tag_after_the_header", "<table id=t><tr><th>No</th>\n<X-HITS 3>\n<tr><td>1</td>\n<tr><td>2</td></table>",
     RowTexts, "t", "No|1|2|"},
    {"us_rows_never_closed_no_pseudo_tag", "<table id=t><tr><td>1</td>\n<tr><td>2</td>\n<tr><td>3</td></table>",
     RowTexts, "t", "1|2|3|"},
    {"pseudo_tag_rows_stay_in_their_body",
     "<table id=t><tr><td>1</td><DOCS: 830><tr><td>2</td><tr><td>3</td></table>", PageMatch,
     "<TABLE id=t>((.|\\n)*)</TABLE>",
     "\r\n<TBODY>\r\n<TR><TD>1</TD></TR>\r\n<TR><TD>2</TD></TR>\r\n<TR><TD>3</TD></TR></TBODY>"},
};

const SiteCase kBlankText[] = {
    {"table_children_only_the_body",
     "<table id=t>\n<tr><td>1</td></tr>\n<!-- c -->\n<tr><td>2</td></tr>\n<tr><td>3</td></tr>\n</table>", ChildNames,
     "t", "TBODY,"},
    {"rows_and_comment_only",
     "<table>\n<tbody id=b>\n<tr><td>1</td></tr>\n<!-- c -->\n<tr><td>2</td></tr>\n<tr><td>3</td></tr>\n</tbody></table>",
     ChildNames, "b", "TR,#comment,TR,TR,"},
    {"cnipr_record_walk",
     "<table class=xilanneirong id=t1><tr><td><span>CN1</span></td></tr></table>\n"
     "<div>\n<table id=t2><tr><td>x</td></tr></table>\n</div>\n<table id=t3><tr><td>abs</td></tr></table>\n"
     "<!-- claims -->\n<div id=label>Claims</div>\n<div id=claims>1. A</div>",
     RecordWalk, "", "t2,t3,claims"},
    {"canadian_value_after_label_span",
     "<p><span id=EnglishTitle class=label>Title:</span>\n    <span class=value>PUMP</span></p>", NextSiblingText,
     "EnglishTitle", "SPAN:PUMP"},
    {"canadian_value_after_label_strong", "<div><strong id=inventors>Inventors:</strong>\n<a href=x>SMITH, J.</a></div>",
     NextSiblingText, "inventors", "A:SMITH, J."},
    {"blank_on_one_line_between_inline_kept", "<p><b id=l>a</b> <i>b</i></p>", NextSiblingText, "l", "#text: "},
    {"dropped_line_break_still_reads_as_blank", "<p id=p><span>Title:</span>\n<span>PUMP</span></p>", Text, "p",
     "Title: PUMP"},
};

const SiteCase kTextNodes[] = {
    {"google_raw_node_value_after_bold", "<div><b>Filing date</b>: Jan 5, 2001\n<br><b>Issue date</b>: x</div>",
     ValueAfterBold, "", ": Jan 5, 2001\n"},
    {"indian_first_applicant",
     "<table><tr><td>Name of Applicant :<br> 1)ABC LIMITED<br>Mumbai, India<br> 2)DEF LLP<br>Delhi</td></tr></table>",
     PartyEntry, " 1\\)(.*?)\\n(.*?)(\\n|$)", "ABC LIMITED\r|Mumbai, India\r|\n"},
    {"indian_second_applicant",
     "<table><tr><td>Name of Applicant :<br> 1)ABC LIMITED<br>Mumbai, India<br> 2)DEF LLP<br>\nDelhi</td></tr></table>",
     PartyEntry, " 2\\)(.*?$|.*?\\n)", "DEF LLP\r\n"},
    {"epo_class_line_ends", "<table><tr><td>\n  international: A01B1/00<br>european: A01B1/02\n</td></tr></table>",
     TextMatch, "international:(.*?)\\s*\\n", " A01B1/00"},
};

const SiteCase kScriptValues[] = {
    {"assigned_without_var", "<script>DL = new Array(\"0001\")\nPI = new Array(\"X\")</script>", Global, "DL[0]",
     "0001"},
    {"later_assignment_wins", "<script>var a=\"one\"; a=\"two\";</script>", Global, "a", "two"},
    {"element_assignment", "<script>var EL=new Array(); EL[0]=\"A\";</script>", Global, "EL[0]", "A"},
    {"concatenation", "<script>var c=\"a\"+\"b\"</script>", Global, "c", "ab"},
    {"concatenation_of_globals", "<script>var host = 'http://pic.test/'; var url = host + \"p\" + 1 + '.tif';</script>",
     Global, "url", "http://pic.test/p1.tif"},
    {"add_assignment", "<script>var n = 1; n += 2;</script>", Global, "n", "3"},
    {"over_two_scripts", "<script>var DK = 'x';</script><p>t</p><script>DK = DK + 'y';</script>", Global, "DK", "xy"},
    {"call_never_stale", "<script>var a = 'old'; a = compute();</script>", Global, "a", kRaises},
    {"function_changes_it", "<script>var a = 'old'; function f() { a = 'new'; }</script>", Global, "a", kRaises},
    {"branch_changes_it", "<script>var a = 'old'; if (x) { a = 'new'; }</script>", Global, "a", kRaises},
    {"branch_then_plain_assignment", "<script>var a = 'old'; if (x) a = 'new';\na = 'last';</script>", Global, "a",
     "last"},
    {"method_changes_it", "<script>var EL = ['a']; EL.push('b');</script>", Global, "EL[0]", kRaises},
    {"parameter_is_local", "<script>var k = 'K'; function g(k) { k = 1; }</script>", Global, "k", "K"},
    {"function_local_var", "<script>function g() { k = 1; var k; }\nvar k = 'K';</script>", Global, "k", "K"},
    {"property_of_other_global", "<script>var a = 'x'; var b = a.length;</script>", Global, "b", kRaises},
    {"ipdl_page",
     "<script type=\"text/javascript\">\n<!--\nvar MID = \"M1\";\nDK = \"key\" + \"1\";\n"
     "var EL = new Array();\nEL[0] = \"2005\";\nfunction go() { document.form1.submit(); }\n//-->\n</script>",
     Global, "DK", "key1"},
};

const SiteCase kEntities[] = {
    {"nbsp_before_bracket", "<p id=p>2011&nbsp[KR]</p>", Text, "p", "2011\xC2\xA0[KR]"},
    {"longest_name_then_letters", "<p id=p>a&ampb</p>", Text, "p", "a&b"},
    {"copy_before_blank", "<p id=p>&copy 2005</p>", Text, "p", "\xC2\xA9 2005"},
    {"upper_case_legacy_name", "<p id=p>&AMP &LT</p>", Text, "p", "& <"},
    {"complete_and_unknown_stay", "<p id=p>&amp; &notin; &unknown x&y</p>", Text, "p",
     "& \xE2\x88\x89 &unknown x&y"},
    {"written_back_encoded", "<p id=p>a&ampb&nbsp</p>", Markup, "p", "a&amp;b&nbsp;"},
    {"attribute_value", "<a id=a title=\"&copy 2005\">x</a>", Attribute, "a:title", "\xC2\xA9 2005"},
    {"attribute_query_kept", "<a id=a href=\"s?a=1&copy=2&reg3&amp;b=4\">x</a>", Attribute, "a:href",
     "s?a=1&copy=2&reg3&b=4"},
    {"script_text_untouched", "<script>var s = \"&amp\" + '&nbsp';</script>", Global, "s", "&amp&nbsp"},
    {"comment_untouched", "<div id=d><!-- &copy --></div>", Markup, "d", "<!-- &copy -->"},
};

const SiteCase kForms[] = {
    {"form_cut_by_cell_keeps_fields",
     "<table><tr><td><form id=f name=f action=go></td><td><input name=q value=1></td></tr>"
     "<tr><td><select name=db><option value=CN>CN</select><input type=hidden name=p></td></tr></table></form>"
     "<input name=after>",
     FormFields, "f", "q,p,db,"},
    {"own_fields_first", "<div><form id=f><input name=a></div><input name=b></form><input name=c>", FormFields, "f",
     "a,b,"},
    {"closed_form_takes_nothing_after", "<form id=f><input name=a></form><input name=b>", FormFields, "f", "a,"},
    {"next_form_takes_over",
     "<table><tr><td><form id=f></td><td><input name=a></td></tr></table><form id=g><input name=b></form>",
     FormFields, "f", "a,"},
};

class SitePages : public ::testing::TestWithParam<SiteCase> {};

TEST_P(SitePages, ReadAsTheAdapterReadsIt) {
  const SiteCase& c = GetParam();
  const auto doc = htmltest::Page(std::string("<html><body>") + c.page + "</body></html>");
  EXPECT_EQ(c.read(doc, c.arg), c.expected) << c.page;
}

const auto kName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(MarkupLines, SitePages, ::testing::ValuesIn(kMarkupLines), kName);
INSTANTIATE_TEST_SUITE_P(CellText, SitePages, ::testing::ValuesIn(kCellText), kName);
INSTANTIATE_TEST_SUITE_P(TrailingBlank, SitePages, ::testing::ValuesIn(kTrailingBlank), kName);
INSTANTIATE_TEST_SUITE_P(TablePartsInWrappers, SitePages, ::testing::ValuesIn(kTablePartsInWrappers), kName);
INSTANTIATE_TEST_SUITE_P(BlankText, SitePages, ::testing::ValuesIn(kBlankText), kName);
INSTANTIATE_TEST_SUITE_P(TextNodes, SitePages, ::testing::ValuesIn(kTextNodes), kName);
INSTANTIATE_TEST_SUITE_P(ScriptValues, SitePages, ::testing::ValuesIn(kScriptValues), kName);
INSTANTIATE_TEST_SUITE_P(Entities, SitePages, ::testing::ValuesIn(kEntities), kName);
INSTANTIATE_TEST_SUITE_P(Forms, SitePages, ::testing::ValuesIn(kForms), kName);

}  // namespace
