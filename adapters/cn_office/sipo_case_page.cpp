/*
 * Fills the case's bibliography from the office's page, whose table comes in two layouts. One
 * field table drives both readers: ReadFixedCells takes a row and cell per column, ReadBracketed
 * one labelled row per column. SipoDownBasicInf asks for the layout, runs the matching reader,
 * then derives the case type from the application number just read and finishes the work item.
 */
#include "adapters/cn_office/sipo_case_page.h"

#include <optional>
#include <string>
#include <string_view>

#include "adapters/cn_office/sipo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

using sipo::CellText;

enum class Value { kText, kDate, kIntApp, kIntPub };

// One column of the bibliography: its cell in the fixed-cell table, its row
// in the bracketed table, and how the text is read.
struct Field {
  std::string_view column;
  // Row and cell count from 0 and apply to the fixed-cell layout only: Name is row 1, cell 1
  // there.
  int32_t row;
  int32_t cell;
  // The row in the bracketed layout, where the text is in cell 0: Name is row 2 there.
  int32_t labelRow;
  Value value;
};

// In the order the columns are written.
constexpr Field kFields[] = {
    {"AppNO", 0, 1, 0, Value::kText},          {"AppDate", 0, 3, 1, Value::kDate},
    {"Name", 1, 1, 2, Value::kText},           {"PubNO", 2, 1, 3, Value::kText},
    {"PubDate", 2, 3, 4, Value::kDate},        {"NatClass", 3, 1, 5, Value::kText},
    {"ParentApp", 3, 3, 6, Value::kText},      {"IntClass", 4, 1, 7, Value::kText},
    {"RegDate", 5, 1, 8, Value::kDate},        {"Priority", 5, 3, 9, Value::kText},
    {"Applicant", 6, 1, 10, Value::kText},     {"ApplicantAddress", 7, 1, 11, Value::kText},
    {"Inventor", 8, 1, 12, Value::kText},      {"IntAppNO", 8, 3, 13, Value::kIntApp},
    {"IntPubNO", 9, 1, 14, Value::kIntPub},    {"EnterCountryDate", 9, 3, 15, Value::kDate},
    {"Agency", 10, 1, 16, Value::kText},       {"Agent", 10, 3, 17, Value::kText},
};
constexpr int32_t kAbstractLabelRow = 18;

void Set(CaseInfo& c, std::string_view column, const std::string& value) {
  c.SetProperty(column, com::Variant(value));
}

// The international application of a PCT case: "number date".
void SplitIntApp(CaseInfo& c, const std::string& text) {
  const std::string t = Trimmed(text);
  // Blank text leaves both columns as they were.
  if (t.empty()) return;
  std::string number, date;
  // "PCT/X 2010.1.5" gives number "PCT/X" and date "2010.1.5". Without a dotted date at the end of
  // the split, the whole text becomes the number and the date column is not touched.
  if (ThreadCommon().RegMatch(t, "(.*) (\\d{1,4}\\.\\d{1,2}\\.\\d{1,2})", number, date)) {
    c.SetIntAppNO(Trimmed(number));
    c.SetIntAppDate(mc::FormatDate(std::string_view(Trimmed(date)), 0));
  } else {
    c.SetIntAppNO(t);
  }
}

// The international publication: "number language date".
void SplitIntPub(CaseInfo& c, const std::string& text) {
  const std::string t = Trimmed(text);
  if (t.empty()) return;
  std::string number, language, date;
  // The first group is greedy, so the language is the one word before the date and earlier spaces
  // stay in the number: "WO 1 EN 2011.3.4" gives "WO 1", "EN" and "2011.3.4".
  if (ThreadCommon().RegMatch(t, "(.*) (.*) (\\d{1,4}\\.\\d{1,2}\\.\\d{1,2})", number, language, date)) {
    c.SetIntPubNO(Trimmed(number));
    c.SetIntPubLan(Trimmed(language));
    c.SetIntPubDate(mc::FormatDate(std::string_view(Trimmed(date)), 0));
  } else {
    c.SetIntPubNO(t);
  }
}

void ReadFixedCells(CaseInfo& c, const html::Node& table) {
  for (const Field& f : kFields) {
    const std::string text = CellText(table, f.row, f.cell);
    switch (f.value) {
      case Value::kText:
        Set(c, f.column, Trimmed(text));
        break;
      case Value::kDate:
        Set(c, f.column, mc::FormatDate(std::string_view(text), 0));
        break;
      case Value::kIntApp:
        SplitIntApp(c, text);
        break;
      case Value::kIntPub:
        SplitIntPub(c, text);
        break;
    }
  }
  // The abstract is outside the bibliography table, in the page's fourth TABLE; if that is absent,
  // the case's abstract stays unchanged.
  const auto abstract = mc::HtmlDoc().GetElementsByTagName("TABLE").Item(3);
  if (abstract) c.SetAbstract(Trimmed(CellText(*abstract, 0, 0)));
}

// Each row one "【label】 value"; the split columns take the whole value.
void ReadBracketed(CaseInfo& c, const html::Node& table) {
  for (const Field& f : kFields) {
    const std::string value = mc::GetAfterSpace(CellText(table, f.labelRow, 0));
    // Only dates are treated apart here. The two international fields go undivided into their
    // number columns, so their date and language columns are not written.
    Set(c, f.column, f.value == Value::kDate ? mc::FormatDate(std::string_view(value), 0) : value);
  }
  c.SetAbstract(mc::GetAfterSpace(CellText(table, kAbstractLabelRow, 0)));
}

}  // namespace

void SipoDownBasicInf(int32_t lngCurWork, bool& result) {
  std::optional<html::Node> table;
  const sipo::Layout layout = sipo::GetBasicTable(table);
  // The layout is used only once a table was found. Otherwise the failure is reported, result
  // keeps the caller's value and, with debug logging on, the page's text is logged.
  if (!table) {
    ParsingFormat(lngCurWork, "DownBasicInf", sipo::kClassName);
    if (runtime::CanLogDebug()) {
      const auto root = mc::HtmlDoc().DocumentElement();
      runtime::Log(root ? root->InnerText() : std::string());
    }
    return;
  }
  CaseInfo& c = ThreadCase();
  if (layout == sipo::Layout::kBracketed) {
    ReadBracketed(c, *table);
  } else {
    ReadFixedCells(c, *table);
  }
  // Needs the AppNO written by the reader above.
  c.SetCaseTypeID(std::to_string(clsBllMain::GetCNIPType(c.AppNO())));
  c.SetCountryCode("CN");
  result = FinishBasicInf(lngCurWork);
}

}  // namespace brivo::adapters
