#include "adapters/us_commonwealth/us_fulltext_case_page.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "adapters/frame/work_item.h"
#include "adapters/us_commonwealth/us_fulltext_lists.h"
#include "adapters/us_commonwealth/us_fulltext_reading.h"
#include "engine/adapter_runtime.h"
#include "platform/regex/regexp.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {
using namespace us;
namespace mc = modCommon;

namespace {

constexpr std::string_view kBlankCrLf = " \r\n";

std::string CellText(const html::Node& row, int32_t cell) {
  return Need(row.Cells().Item(cell), "cell").InnerText();
}

std::string CellText(const html::Node& table, int32_t row, int32_t cell) {
  return CellText(Need(table.Rows().Item(row), "row"), cell);
}

// A serial number grouped by thousands ("###,###"); a text that is no
// number stays as it is.
std::string GroupThousands(const std::string& value) {
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }))
    return value;
  const std::string digits = value.substr(std::min(value.find_first_not_of('0'), value.size()));
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

enum class Value { kTrimmed, kDate, kSerial, kSeries };
struct Label {
  std::string_view label;
  std::string_view column;
  Value value;
  bool granted;
  bool applications;
};

constexpr Label kLabels[] = {
    {"inventors:", "Inventor", Value::kTrimmed, true, true},
    {"appl. no.:", "AppNO", Value::kTrimmed, true, false},
    {"serial no.:", "AppNO", Value::kSerial, false, true},
    {"series code:", "AppNO", Value::kSeries, false, true},
    {"filed:", "AppDate", Value::kDate, true, true},
    {"current u.s. class:", "NatClass", Value::kTrimmed, true, true},
    {"current international class:", "IntClass", Value::kTrimmed, true, false},
    {"international class:", "IntClass", Value::kTrimmed, false, true},
    {"assignee:", "Applicant", Value::kTrimmed, true, true},
    {"pct filed:", "IntAppDate", Value::kDate, true, true},
    {"pct no.:", "IntAppNO", Value::kTrimmed, true, true},
    {"pct no:", "IntAppNO", Value::kTrimmed, true, true},
    {"pct pub. date:", "IntPubDate", Value::kDate, true, true},
    {"pct pub. no.:", "IntPubNO", Value::kTrimmed, true, true},
    {"correspondence address:", "Agency", Value::kTrimmed, false, true},
};

void ReadLabelRow(UsDatabase database, const html::Node& row, CaseInfo& c) {
  const std::string label = Lower(Trimmed(CellText(row, 0)));
  for (const Label& l : kLabels) {
    if (label != l.label || !(Granted(database) ? l.granted : l.applications)) continue;
    const std::string text = CellText(row, 1);
    std::string value;
    switch (l.value) {
      case Value::kTrimmed: value = Trimmed(text); break;
      case Value::kDate: value = mc::FormatDate(std::string_view(text), 0); break;
      case Value::kSerial: value = c.AppNO() + GroupThousands(Trimmed(text)); break;
      case Value::kSeries: value = Trimmed(text) + "/" + c.AppNO(); break;
    }
    c.SetProperty(l.column, com::Variant(value));
    return;
  }
}

// The priority table: a later table of the right shape wins. Rows that
// cannot be read add nothing.
void ReadPriority(UsDatabase database, const html::Node& table, CaseInfo& c) {
  const html::NodeList rows = table.Rows();
  const auto cellsOf = [&](int32_t row) { return rows.Item(row) ? rows.Item(row)->Cells().Length() : -1; };
  std::string priority;
  const auto line = [&](int32_t row, std::initializer_list<int32_t> cells) {
    try {
      std::string text;
      for (int32_t cell : cells) {
        if (cell != *cells.begin()) text += '\t';
        text += Trimmed(CellText(table, row, cell));
      }
      priority += text + "\r\n";
    } catch (const com::ComError&) {
      // A row without those cells adds nothing.
    }
  };
  if (Granted(database)) {
    if (rows.Length() < 3 || cellsOf(0) != 5 || cellsOf(1) != 4) return;
    if (!Trimmed(rows.Item(0)->InnerText()).empty() || !Trimmed(rows.Item(rows.Length() - 1)->InnerText()).empty())
      return;
    for (int32_t row = 1; row <= rows.Length() - 2; ++row) line(row, {0, 3});
  } else {
    if (rows.Length() < 2 || cellsOf(0) != 3) return;
    if (Trimmed(CellText(table, 0, 0)) != "Date" || Trimmed(CellText(table, 0, 1)) != "Code" ||
        Trimmed(CellText(table, 0, 2)) != "Application Number")
      return;
    for (int32_t row = 0; row < rows.Length(); ++row) line(row, {0, 1, 2});
  }
  c.SetPriority(priority);
}

// The rows 1 to count - 2 of a document list, three cells each.
std::string DocumentBlock(const html::Node& table, int32_t c0, int32_t c1, int32_t c2) {
  const int32_t count = table.Rows().Length();
  std::string block;
  for (int32_t row = 1; row <= count - 2; ++row) {
    if (!block.empty()) block += "\r\n";
    block += CellText(table, row, c0) + "\t" + CellText(table, row, c1) + "\t" + CellText(table, row, c2);
  }
  return block;
}

void ReadSections(UsDatabase database, const html::Document& doc, CaseInfo& c) {
  korm::clsCommonMain& common = ThreadCommon();
  if (Granted(database)) c.SetCited("");
  for (const html::Node& center : doc.GetElementsByTagName("CENTER")) {
    const std::string heading = Trimmed(center.InnerText());
    if (!Granted(database)) {
      if (heading != "Abstract") continue;
      c.SetAbstract(Need(center.NextSibling(), "Abstract").InnerText());
      return;
    }
    std::string block;
    if (heading == "Abstract") {
      c.SetAbstract(common.TrimChar(Need(center.NextSibling(), "Abstract").InnerText(), kBlankCrLf));
    } else if (heading == "U.S. Patent Documents") {
      block = DocumentBlock(Need(center.NextSibling(), "TABLE"), 0, 1, 2);
    } else if (heading == "Foreign Patent Documents") {
      block = DocumentBlock(Need(center.NextSibling(), "TABLE"), 1, 3, 5);
    }
    if (block.empty()) continue;
    c.SetCited(c.Cited().empty() ? block : c.Cited() + "\r\n" + block);
  }
}

// Claims, and for granted patents the attorney, from the page's markup.
void ReadMarkup(UsDatabase database, const html::Document& doc, CaseInfo& c) {
  korm::clsCommonMain& common = ThreadCommon();
  re::RegExp& re = *common.g_re();
  // Patterns over the whole page: every match, any case, line by line.
  struct Flags {
    re::RegExp& re;
    explicit Flags(re::RegExp& r) : re(r) { Set(true); }
    ~Flags() { Set(false); }
    void Set(bool on) {
      re.SetGlobal(on);
      re.SetMultiline(on);
      re.SetIgnoreCase(on);
    }
  } flags(re);

  const std::string page = Need(doc.DocumentElement(), "documentElement").InnerHTML();
  std::string unused;
  std::string claims;
  if (common.RegMatch(page, R"(\<CENTER\>\<B\>\<I\>Claims(.|\n)*?\<HR\>((.|\n)*?)\<hr\>)", unused, claims)) {
    re.SetPattern("<br><br>");
    claims = re.Replace(claims, "\r\n");
    c.SetClaims(modSearch::HtmlDecode(common.TrimChar(claims, kBlankCrLf)));
  }
  if (!Granted(database)) return;
  std::string firm;
  if (common.RegMatch(page, "Attorney, Agent or Firm:(.*?)$", firm)) {
    re.SetPattern(R"(\<.*?\>)");
    firm = re.Replace(firm, "");
    c.SetAgency(modSearch::HtmlDecode(common.TrimChar(firm, kBlankCrLf)));
  }
}

}  // namespace

std::string UsCaseAddress(UsDatabase database, const CaseInfo& c) {
  if (Granted(database)) {
    std::string number = c.IPNO();
    if (text::Utf16Length(number) >= 2 && clsBllMain::CorrectUSPATFTNO(number)) return UsNumberQuery(database, number);
  }
  return c.URL();
}

bool UsGetBasePage(UsDatabase database, const com::Dictionary* headers) {
  const UsSite& site = UsSiteOf(database);
  try {
    CaseInfo& c = ThreadCase();
    c.SetURL(UsCaseAddress(database, c));
    const std::string url = c.URL();
    LogDebugLine(": GetBasePage: strUrl: " + url);
    return mc::GetHtmlPage(url, "GET", "", "", false, headers, false);
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", site.className));
  }
  return false;
}

bool UsDownBasicInf(UsDatabase database, int32_t lngCurWork) {
  const UsSite& site = UsSiteOf(database);
  const html::Document& doc = mc::HtmlDoc();
  CaseInfo& c = ThreadCase();
  const html::NodeList tables = doc.GetElementsByTagName("TABLE");
  const auto numberTable = tables.Item(site.numberTable);
  if (!numberTable) {
    ParsingFormat(lngCurWork, "DownBasicInf", site.className);
    return true;
  }
  c.SetCountryCode("US");
  const std::string number = Trimmed(CellText(*numberTable, 0, 1));
  const std::string date = mc::FormatDate(std::string_view(CellText(*numberTable, site.dateRow, 1)), 0);
  if (Granted(database)) {
    c.SetRegNO(number);
    c.SetRegDate(date);
  } else {
    c.SetPubNO(number);
    c.SetPubDate(date);
  }
  const html::Node title = Need(Need(numberTable->NextSibling(), "title").NextSibling(), "title");
  c.SetName(Trimmed(title.InnerText()));
  c.SetCaseTypeID(Granted(database) ? UsCaseType(c.RegNO()) : "99");

  if (!Granted(database)) c.SetAppNO("");
  c.SetIntAppNO("");
  c.SetIntPubNO("");
  for (int32_t index = site.firstLabelTable; index < tables.Length(); ++index) {
    const html::Node table = *tables.Item(index);
    const html::NodeList rows = table.Rows();
    for (const html::Node& row : rows) ReadLabelRow(database, row, c);
    ReadPriority(database, table, c);
  }
  ReadMarkup(database, doc, c);
  ReadSections(database, doc, c);
  return FinishBasicInf(lngCurWork);
}

}  // namespace brivo::adapters
