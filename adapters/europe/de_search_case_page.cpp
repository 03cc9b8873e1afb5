/*
 * Fills the case from the document search's bibliography page and gets its drawing. Rows are
 * matched by the label in cell 0 against a map of rules, most of them made by small factories from
 * a setter of the case; the value is in cell 2. The publication named in the page's title is
 * compared with the case before a column is changed. The picture is reached in steps: viewer link,
 * navigation frame, drawing link, page number. That number is then put into the display frame's
 * address for RenderDrawingPage.
 */
#include "adapters/europe/de_search_case_page.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "adapters/europe/de_page_text.h"
#include "adapters/europe/de_page_viewer.h"
#include "adapters/frame/answer_document.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/thumbnail.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"

namespace brivo::adapters::de {
namespace mc = modCommon;

namespace {

// One bibliography row: the case, the rows and the row's index.
using RowRule = std::function<void(CaseInfo& c, const html::NodeList& rows, int32_t i)>;

// Raises error 9 for a row with fewer than three cells. It is called from inside the rules, so
// rows with unknown labels aren't held to that.
std::string Value(const html::NodeList& rows, int32_t i) { return CellText(*rows.Item(i), 2); }

// The rule keeps the member pointer and applies it to the case it is given, so one factory serves
// every plain text column.
RowRule Set(void (CaseInfo::*setter)(std::string)) {
  return [setter](CaseInfo& c, const html::NodeList& rows, int32_t i) { (c.*setter)(Trimmed(Value(rows, i))); };
}

RowRule Date(void (CaseInfo::*setter)(std::string)) {
  return [setter](CaseInfo& c, const html::NodeList& rows, int32_t i) {
    (c.*setter)(mc::FormatDate(std::string_view(Value(rows, i)), 0));
  };
}

// A secondary or additional class joined to its column without a ";" at
// either end.
RowRule JoinClass(const std::string& (CaseInfo::*getter)() const, void (CaseInfo::*setter)(std::string)) {
  // Reads the column back through the getter before writing, so classes add up: "A61K" and then
  // "A61P" give "A61K;A61P". An empty value changes nothing but a stray separator at the ends.
  return [getter, setter](CaseInfo& c, const html::NodeList& rows, int32_t i) {
    (c.*setter)(ThreadCommon().TrimChar((c.*getter)() + ";" + Trimmed(Value(rows, i)), " ;\r\n"));
  };
}

// A citation line; empty cells add nothing.
RowRule JoinLine(const std::string& (CaseInfo::*getter)() const, void (CaseInfo::*setter)(std::string)) {
  return [getter, setter](CaseInfo& c, const html::NodeList& rows, int32_t i) {
    const std::string line = Trimmed(Value(rows, i));
    if (line.empty()) return;
    // The break goes in only between lines: "X" and then "Y" give "X", CR LF, "Y", with none at
    // the end.
    std::string column = (c.*getter)();
    if (!column.empty()) column += "\r\n";
    (c.*setter)(column + line);
  };
}

void SetPriority(CaseInfo& c, const html::NodeList& rows, int32_t i) {
  // Cleared first, so a further priority row replaces the earlier one instead of adding to it, and
  // a block without a value leaves the column empty.
  c.SetPriority("");
  const auto block = ReadPriorityBlock(rows, i, 1, 2);
  if (!block) return;
  std::string text = block->field + "\r\n" + block->value;
  for (const std::string& more : block->more) text += "\r\n" + more;
  c.SetPriority(text);
}

// Keys are lower-case to match Label. Main classes replace their column while secondary and
// additional ones join it, so the result relies on the main class coming first. Citations from the
// search and from the applicant are gathered in one column.
const std::map<std::string, RowRule, std::less<>>& RowRules() {
  static const std::map<std::string, RowRule, std::less<>> rules = {
      {"title", Set(&CaseInfo::SetName)},
      {"applicant/owner", Set(&CaseInfo::SetApplicant)},
      {"inventor", Set(&CaseInfo::SetInventor)},
      {"application date", Date(&CaseInfo::SetAppDate)},
      {"application number", Set(&CaseInfo::SetAppNO)},
      {"country of application", Set(&CaseInfo::SetCountryCode)},
      {"publication date", Date(&CaseInfo::SetPubDate)},
      {"priority data", SetPriority},
      {"ipc main class", Set(&CaseInfo::SetIntClass)},
      {"ipc secondary class", JoinClass(&CaseInfo::IntClass, &CaseInfo::SetIntClass)},
      {"ipc additional class", JoinClass(&CaseInfo::IntClass, &CaseInfo::SetIntClass)},
      {"mcd main class", Set(&CaseInfo::SetNatClass)},
      {"mcd secondary class", JoinClass(&CaseInfo::NatClass, &CaseInfo::SetNatClass)},
      {"mcd additional class", JoinClass(&CaseInfo::NatClass, &CaseInfo::SetNatClass)},
      {"abstract", Set(&CaseInfo::SetAbstract)},
      {"cited documents identified in the search", JoinLine(&CaseInfo::Cited, &CaseInfo::SetCited)},
      {"cited documents indicated by the applicant", JoinLine(&CaseInfo::Cited, &CaseInfo::SetCited)},
      {"cited non-patent literature identified in the search", JoinLine(&CaseInfo::OthCited, &CaseInfo::SetOthCited)},
      {"cited non-patent literature indicated by the applicant",
       JoinLine(&CaseInfo::OthCited, &CaseInfo::SetOthCited)},
  };
  return rules;
}

// The publication the page is about, as its title names it ("DEPATISnet |
// Bibliographic data DE102013204321A1"); empty when it names none.
std::string PageNumber(const html::Document& page) {
  const auto title = page.GetElementsByTagName("TITLE").Item(0);
  const std::string text = title ? Trimmed(title->InnerText()) : std::string();
  constexpr std::string_view kLabel = "Bibliographic data ";
  // The search respects letter case, and everything after the label up to the title's end is
  // returned. A page without a title is treated like one whose title lacks the label.
  const auto at = text.find(kLabel);
  return at == std::string::npos ? std::string() : Trimmed(text.substr(at + kLabel.size()));
}

}  // namespace

// A page without the "inhalt" element raises error 91, whereas one with the element but no table
// is reported as a parsing failure.
void SearchDownBasicInf(int32_t lngCurWork, bool& result) {
  const auto content = mc::HtmlDoc().GetElementById("inhalt");
  if (!content) com::Raise(com::kErrObjectNotSet, "inhalt");
  const auto table = content->GetElementsByTagName("TABLE").Item(0);
  if (!table) {
    ParsingFormat(lngCurWork, "DownBasicInf", kSearchClass);
    return;
  }
  // A page about another publication than the case's is refused before
  // anything of it is read.
  if (!AnswerNamesTheCase({.PubNO = PageNumber(mc::HtmlDoc())}, "DownBasicInf", kSearchClass)) return;
  CaseInfo& c = ThreadCase();
  // These columns are built by joining, so old text would be doubled on a repeat run. Clearing
  // comes after the check above, so that a refused page leaves the case as it was.
  c.SetCited("");
  c.SetOthCited("");
  c.SetIntClass("");
  const html::NodeList rows = table->Rows();
  // Row 0 is skipped. The rule gets the whole list and the index, not just its row, because a
  // priority block reads on into the following rows.
  for (int32_t i = 1; i < rows.Length(); ++i) {
    const auto rule = RowRules().find(Label(*rows.Item(i), 0));
    if (rule != RowRules().end()) rule->second(c, rows, i);
  }
  result = FinishBasicInf(lngCurWork);
}

void SearchDownAbstractPic(int32_t lngCurWork) {
  const ThumbnailOnExit thumbnail;
  // The last matching link is used here, while SearchDownDoc takes the first.
  const auto viewer =
      LastLinkWhere(mc::HtmlDoc(), [](const html::Node& a) { return ContainsText(a.InnerText(), "PDF display"); });
  if (!viewer) {
    NoPicture(lngCurWork);
    return;
  }
  if (!FetchPage(LinkTarget(*viewer))) {
    FetchFailed(lngCurWork);
    return;
  }
  const ViewerFrames frames = ReadViewerFrames(ThreadHtmlDoc());
  // A copy, because GetFullUrl rewrites its argument and frames is const. The display address is
  // used as written.
  std::string navigation = frames.navigation;
  clsBllMain::GetFullUrl(navigation, ThreadCase().URL());
  // Stays valid across the next fetch, since frames holds its own strings and not nodes of the
  // viewer page.
  const std::string& display = frames.display;
  if (!FetchPage(navigation)) {
    FetchFailed(lngCurWork);
    return;
  }
  // Here the link is known by its "title" attribute; the register's viewer is matched by link
  // text.
  const auto drawing = LastLinkWhere(ThreadHtmlDoc(), [](const html::Node& a) {
    return ContainsText(a.GetAttribute("title").value_or(""), "Drawing");
  });
  if (!drawing) {
    NoPicture(lngCurWork);
    return;
  }
  korm::clsCommonMain& common = ThreadCommon();
  std::string page;
  if (!common.RegMatch(LinkTarget(*drawing), "&pdfpage=(\\d*)", page)) {
    ViewerParsingFailure(lngCurWork);
    return;
  }
  // Error 13 is raised here when "&pdfpage=" has no digits after it.
  const int32_t n = PageCountOf(page);
  std::string pagePart;
  std::string pageParameter;
  // The page count isn't asked for, unlike in SearchDownDoc. With n = 7,
  // "depatisnet/X_1.pdf?a=b&pdfpage=1" becomes "depatisnet/X_7.pdf?a=b&pdfpage=7".
  if (!common.RegMatch(display, "depatisnet/.*?(_.*?.pdf\\?).*(&pdfpage=\\d*)", pagePart, pageParameter)) {
    ViewerParsingFailure(lngCurWork);
    return;
  }
  const std::string number = std::to_string(n);
  RenderDrawingPage(lngCurWork, n,
                    ReplaceText(ReplaceText(display, pagePart, "_" + number + ".pdf?"), pageParameter,
                               "&pdfpage=" + number));
}

}  // namespace brivo::adapters::de
