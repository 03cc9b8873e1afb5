#include "adapters/europe/wipo_case_page.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "engine/runtime/content_coding.h"
#include "platform/regex/regexp.h"
#include "platform/text/utf16.h"
#include "adapters/frame/required_node.h"

namespace brivo::adapters::wipo {
namespace mc = modCommon;

namespace {

html::Node Cell(const html::Node& row, int32_t index) { return Need(row.Cells().Item(index), "cell"); }

// A label cell as the label table compares it.
std::string Label(const html::Node& row) { return text::FoldCase(Trimmed(Cell(row, 0).InnerText())); }

std::string ValueOf(const html::Node& row) { return Trimmed(Cell(row, 1).InnerText()); }

// Cell `cell` of row 0 of the first table nested in row `row` of t.
std::string NestedCell(const html::Node& t, int32_t row, int32_t cell) {
  const html::Node outer = Need(t.Rows().Item(row), "row");
  const html::Node nested = Need(outer.GetElementsByTagName("table").Item(0), "table");
  return Trimmed(Cell(Need(nested.Rows().Item(0), "row"), cell).InnerText());
}

// One row of the label table; quiet becomes True at the first abstract row.
void ReadLabelRow(const html::Node& row, CaseInfo& c, bool& quiet) {
  const std::string label = Label(row);
  if (label == "ipc:" || label.empty()) {
    const auto nested = Cell(row, 1).GetElementsByTagName("table").Item(0);
    c.SetIntClass(nested ? Trimmed(Cell(Need(nested->Rows().Item(0), "row"), 0).InnerText()) : ValueOf(row));
  } else if (label == "applicants:" || label == "申请人:") {
    const std::string v = ValueOf(row);
    const std::size_t semicolon = v.find(';');
    if (semicolon == std::string::npos) {
      c.SetApplicant(v);
    } else {
      c.SetApplicant(v.substr(0, semicolon));
      c.SetApplicantAddress(Trimmed(std::string_view(v).substr(semicolon + 1)));
      mc::CutToColumnLength(c, "ApplicantAddress");
    }
  } else if (label == "inventors:" || label == "发明人:") {
    c.SetInventor(ValueOf(row));
  } else if (label == "agent:" || label == "代理人:") {
    c.SetAgent(ValueOf(row));
    mc::CutToColumnLength(c, "Agent");
  } else if (label == "priority data:" || label == "优先权数据:") {
    c.SetPriority(ValueOf(row));
  } else if (label == "title" || label == "title:" || label == "标题" || label == "标题:") {
    c.SetName(ValueOf(row));
  } else if (label == "abstract:" || label == "摘要:") {
    try {
      const auto div = Cell(row, 1).GetElementsByTagName("div").Item(0);
      if (div) c.SetAbstract(Trimmed(div->InnerText()));
    } catch (const std::exception&) {
      // A missing abstract leaves the column as it was.
    }
    quiet = true;
  }
}

bool IsPublicationLanguage(const std::string& label) {
  return label == "publication language:" || label == "公布语言:";
}

// The bibliography table of the national layout; none when the page does
// not have it.
std::optional<html::Node> NationalTable(const html::Document& d) {
  try {
    const html::Node form = Need(d.GetElementById("detailTabForm:NationalBiblio"), "NationalBiblio");
    const html::Node outer = Need(form.GetElementsByTagName("table").Item(0), "table");
    const html::Node cell = Cell(Need(outer.Rows().Item(0), "row"), 0);
    return cell.GetElementsByTagName("table").Item(3);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Reads the PCT layout; False when its header table is missing.
bool ReadPct(const html::Document& d, CaseInfo& c, bool& quiet) {
  const auto text = [&](const char* id) { return Trimmed(Need(d.GetElementById(id), id).InnerText()); };
  c.SetAppNO(text("detailPCTtableAN"));
  c.SetIntAppNO(c.AppNO());
  c.SetAppDate(DateForm(text("detailPCTtableFilingDate")));
  c.SetIntAppDate(c.AppDate());
  c.SetPubNO(text("detailPCTtableWO"));
  c.SetIntPubNO(c.PubNO());
  c.SetPubDate(DateForm(text("detailPCTtablePubDate")));
  c.SetIntPubDate(c.PubDate());
  const auto header = d.GetElementById("detailPCTtableHeader");
  if (!header) return false;
  const html::NodeList rows = header->Rows();
  for (int32_t i = 4; i < rows.Length(); ++i) {
    const html::Node row = *rows.Item(i);
    if (Cell(row, 1).Id() == "detailPCTtableIPC") {
      c.SetIntClass(text("detailPCTtableIPC"));
    } else {
      ReadLabelRow(row, c, quiet);
    }
  }
  const auto languages = header->NextSibling();
  if (!languages) return true;
  for (const html::Node& row : languages->Rows())
    if (IsPublicationLanguage(Label(row))) c.SetIntPubLan(ValueOf(row));
  return true;
}

// Reads the national layout; False when its tables are missing.
bool ReadNational(const html::Document& d, CaseInfo& c, bool& quiet) {
  const auto table = NationalTable(d);
  if (!table) return false;
  quiet = true;  // from here on an error ends the item without a record
  c.SetAppNO(NestedCell(*table, 0, 1));
  c.SetAppDate(DateForm(NestedCell(*table, 0, 3)));
  c.SetPubNO(NestedCell(*table, 1, 1));
  c.SetPubDate(DateForm(NestedCell(*table, 1, 3)));
  const auto labels = GetIpcTable(*table);
  if (!labels) return false;
  for (const html::Node& row : labels->Rows()) ReadLabelRow(row, c, quiet);
  return true;
}

// Runs read; an error after quiet was set ends it without a record, as the
// site's later tables are optional. Returns read's answer, False after such
// an error.
template <class F>
bool Quietly(bool& quiet, F&& read) {
  try {
    return read();
  } catch (const std::exception&) {
    if (!quiet) throw;
    return false;
  }
}

}  // namespace

bool IsPctCase(const CaseInfo& c) { return c.IPNO().starts_with("WO"); }

std::string DateForm(std::string_view text) {
  std::string date = Trimmed(text);
  for (char& ch : date)
    if (ch == '.') ch = '-';
  // Compiled once per thread: every case page reads two dates.
  thread_local re::RegExp dayFirst = [] {
    re::RegExp pattern;
    pattern.SetPattern(R"(^(\d{1,2})-(\d{1,2})-(\d{4})$)");
    return pattern;
  }();
  const re::MatchCollection m = dayFirst.Execute(date);
  if (m.Count() == 1) {
    const auto part = [&](int32_t i) { return std::stoi(m.Item(0).SubMatches().Item(i).value_or("0")); };
    const std::chrono::year_month_day ymd{std::chrono::year(part(2)), std::chrono::month(part(1)),
                                          std::chrono::day(part(0))};
    if (ymd.ok()) {
      char out[24];  // room the compiler can see for any year
      std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
      return out;
    }
  }
  return DateFormatOf(date);
}

std::optional<html::Node> GetIpcTable(const html::Node& element) {
  for (const html::Node& table : element.GetElementsByTagName("table")) {
    const auto first = table.Rows().Item(0);
    if (!first) continue;
    const auto cell = first->Cells().Item(0);
    if (cell && text::FoldCase(Trimmed(cell->InnerText())) == "ipc:") return table;
  }
  return std::nullopt;
}

std::string CaseAddress(const CaseInfo& c) {
  std::string url = c.URL();
  if (url.empty()) return url;
  if (text::FoldCase(url).find("&tab=") == std::string::npos)
    url += IsPctCase(c) ? "&tab=PCT+Biblio" : "&tab=NationalBiblio";
  return url;
}

bool FetchCasePage(const com::Dictionary* headers, bool& renewSession) {
  AdapterState& s = ThreadAdapterState();
  const std::string url = CaseAddress(ThreadCase());
  if (url.empty()) return false;
  // A session already captured is not asked for again.
  const std::string cookie = s.g_strSessionID.empty() ? "JSESSIONID" : "";
  if (!mc::GetHtmlPage(url, "GET", "", cookie, false, headers, false)) return false;
  if (!s.g_Http) com::Raise(com::kErrObjectNotSet, "g_Http");
  html::Document& doc = mc::HtmlDoc();
  if (!s.g_Http->ResponseBody().empty()) {
    doc.Write(modGZip::ReplyText(*s.g_Http), url);
  }
  // The captcha form: this case goes on with the page, the next starts a new session.
  if (doc.GetElementById("capForm")) renewSession = true;
  return true;
}

void ReadBibliography(int32_t lngCurWork, bool& result) {
  const html::Document& d = mc::HtmlDoc();
  CaseInfo& c = ThreadCase();
  bool quiet = false;
  bool read = false;
  bool layout = true;
  read = Quietly(quiet, [&] {
    layout = IsPctCase(c) ? ReadPct(d, c, quiet) : ReadNational(d, c, quiet);
    return layout;
  });
  if (!layout) ParsingFormat(lngCurWork, "DownBasicInf", kClassName);
  if (read) result = FinishBasicInf(lngCurWork);
}

void DownPicture(int32_t lngCurWork, bool& result) {
  const html::Document& d = mc::HtmlDoc();
  const CaseInfo& c = ThreadCase();
  bool quiet = false;
  Quietly(quiet, [&] {
    std::optional<html::Node> labels;
    if (IsPctCase(c)) {
      labels = d.GetElementById("detailPCTtableHeader");
    } else {
      const auto table = NationalTable(d);
      quiet = true;
      if (table) labels = GetIpcTable(*table);
    }
    if (!labels) {
      ParsingFormat(lngCurWork, "DownAbstractPic", kClassName);
      return false;
    }
    std::string url;
    for (const html::Node& row : labels->Rows()) {
      const std::string label = Label(row);
      if (label != "abstract:" && label != "摘要:") continue;
      try {
        const auto link = Cell(row, 1).GetElementsByTagName("A").Item(0);
        std::string href = link ? Trimmed(link->GetAttribute("href").value_or("")) : std::string();
        if (!href.empty()) clsBllMain::GetFullUrl(href, c.URL());
        url = href;
      } catch (const std::exception&) {
        // No link: the case has no picture.
      }
      quiet = true;
      break;
    }
    result = mc::DownAbstractPic(url, lngCurWork, ".png", "GET", "", nullptr);
    return true;
  });
}

}  // namespace brivo::adapters::wipo
