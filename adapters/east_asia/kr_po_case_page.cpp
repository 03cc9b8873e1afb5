#include "adapters/east_asia/kr_po_case_page.h"

#include <functional>
#include <string_view>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"
#include "adapters/frame/pages.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::krpo {
namespace mc = modCommon;
using eastasia::CellText;
using eastasia::FirstGroup;

namespace {

constexpr std::size_t kLawStatusListLength = 1000;

std::string PageURL() {
  const auto& site = ThreadAdapterState().g_Site;
  return site ? site->PageURL() : std::string();
}

// A number-and-date row: its number column, how the number is kept, and its date column.
struct NumberLabel {
  std::string_view label;
  void (CaseInfo::*number)(std::string);
  bool dropDashes;
  void (CaseInfo::*date)(std::string);
};

const NumberLabel kNumberLabels[] = {
    {"Application No.(Date)", &CaseInfo::SetAppNO, true, &CaseInfo::SetAppDate},
    {"Publication No.(Date)", &CaseInfo::SetPubNO, true, &CaseInfo::SetPubDate},
    {"Registration No.(Date)", &CaseInfo::SetRegNO, true, &CaseInfo::SetRegDate},
    {"Int'l Application No.(Date)", &CaseInfo::SetIntAppNO, false, &CaseInfo::SetIntAppDate},
    {"Int'l Unex. Pub. No.(Date)", &CaseInfo::SetIntPubNO, false, &CaseInfo::SetIntPubDate},
};

void ReadNumberTable(const html::Document& doc, CaseInfo& c) {
  std::optional<html::Node> table;
  for (const html::Node& t : doc.GetElementsByTagName("TABLE")) {
    if (t.InnerHTML().find("Application No.(Date)") != std::string::npos) {
      table = t;
      break;
    }
  }
  if (!table) return;
  for (const html::Node& row : table->Rows()) {
    const std::string label = CellText(row, 0);
    const auto cell = row.Cells().Item(1);
    if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
    const std::string value = cell->InnerText();
    if (label == "Int. Cl") {
      c.SetIntClass(Trimmed(value));
      continue;
    }
    for (const NumberLabel& n : kNumberLabels) {
      if (label != n.label) continue;
      std::string number, date;
      if (!ThreadCommon().RegMatch(value, "(.*?)\\((.*?)\\)", number, date)) break;
      number = Trimmed(number);
      (c.*n.number)(n.dropDashes ? ReplaceText(number, "-", "") : number);
      (c.*n.date)(mc::FormatDate(date, 0));
      break;
    }
  }
}

// f(row) for rows first..last of the block's table; false without the table.
bool EachRow(const html::Document& doc, std::string_view id, int32_t first,
             const std::function<void(const html::Node& row, int32_t index)>& f) {
  const auto table = eastasia::TableIn(doc, id);
  if (!table) return false;
  const html::NodeList rows = table->Rows();
  for (int32_t r = first; r < rows.Length(); ++r) f(*rows.Item(r), r);
  return true;
}

void ReadAbstract(const html::Document& doc, CaseInfo& c) {
  const auto block = doc.GetElementById("AB");
  if (!block) return;
  const auto dd = block->GetElementsByTagName("dd").Item(0);
  if (!dd) com::Raise(com::kErrObjectNotSet, "dd");
  c.SetAbstract(Trimmed(dd->InnerText()));
}

void ReadClaims(const html::Document& doc, CaseInfo& c) {
  std::string claims;
  if (EachRow(doc, "claimText", 1, [&](const html::Node& row, int32_t r) {
        if (r > 1) claims += "\r\n\r\n";
        claims += CellText(row, 0) + ". " + ReplaceText(CellText(row, 1), "\r\n\r\n", "\r\n");
      }))
    c.SetClaims(claims);
}

// Cell 1 of every row joined by sep; cell 2 of row 1 to second when given.
void ReadNames(const html::Document& doc, std::string_view id, std::string_view sep, void (CaseInfo::*names)(std::string),
               void (CaseInfo::*second)(std::string), CaseInfo& c) {
  if (!eastasia::TableIn(doc, id)) return;
  (c.*names)("");
  if (second) (c.*second)("");
  std::string joined;
  EachRow(doc, id, 1, [&](const html::Node& row, int32_t r) {
    if (r > 1) joined += sep;
    joined += CellText(row, 1);
    (c.*names)(joined);
    if (r == 1 && second) (c.*second)(CellText(row, 2));
  });
}

void ReadPriorities(const html::Document& doc, CaseInfo& c) {
  std::string text;
  if (EachRow(doc, "PR", 0, [&](const html::Node& row, int32_t) {
        for (const html::Node& cell : row.Cells()) text += ReplaceText(Trimmed(cell.InnerText()), "\r\n", "") + "\t";
        text += "\r\n";
      }))
    c.SetPriority(text);
}

void ReadLegalStatus(const html::Document& doc, CaseInfo& c) {
  const auto table = eastasia::TableIn(doc, "HJ");
  if (!table) return;
  std::string text;
  const html::NodeList rows = table->Rows();
  for (int32_t r = 0; r < rows.Length(); ++r) {
    const html::Node row = *rows.Item(r);
    text += CellText(row, 2) + CellText(row, 4) + "\t\r\n";
    if (r == rows.Length() - 1) {
      c.SetLawStatus(CellText(row, 4));
      std::string date = CellText(row, 2);
      c.SetLawStatusBeginDate(mc::FormatDate(date, 0));
    }
  }
  const std::size_t length = text::Utf16Length(text);
  if (length > kLawStatusListLength) text = text::Mid(text, length - kLawStatusListLength);
  c.SetLawStatusList(text);
}

}  // namespace

std::string CaseTypeOf(const std::string& appNO) {
  const std::string head = appNO.substr(0, 2);
  if (head == "10") return "2";
  if (head == "20") return "3";
  if (head == "30") return "4";
  return "99";
}

std::string CaseAddress(const CaseInfo& c) { return c.URL(); }

bool FetchBasePage(std::string& topFrame) {
  const std::string body = CaseAddress(ThreadCase());
  if (body.empty()) return false;
  const std::string pageURL = PageURL();
  if (!mc::GetHtmlPage(pageURL, "POST", body, "", false, nullptr, false)) return false;
  topFrame.clear();
  const std::string answer = eastasia::LastResponseText();
  if (const auto top = FirstGroup(answer, "\\<frame.*?src=\"(.*?)\" name=\"top\""))
    topFrame = eastasia::FullUrl(*top, pageURL);
  const auto main = FirstGroup(answer, "\\<frame.*?src=\"(.*?)\" name=\"main\"");
  if (!main) return false;
  return mc::GetHtmlPage(eastasia::FullUrl(*main, pageURL), "GET", "", "", false, nullptr, false);
}

void DownBasicInf(int32_t lngCurWork, bool& result) {
  CaseInfo& c = ThreadCase();
  const html::Document& doc = mc::HtmlDoc();
  if (const auto title = FirstGroup(PageHtml(doc), ">Title of Invention.*?\\r\\n<DD>(.*?)</DD>"))
    c.SetName(Trimmed(*title));
  ReadNumberTable(doc, c);
  // Each block is read on its own: one that is not as expected leaves the others.
  const std::function<void()> blocks[] = {
      [&] { ReadAbstract(doc, c); },
      [&] { ReadClaims(doc, c); },
      [&] { ReadNames(doc, "AP", "\r\n", &CaseInfo::SetApplicant, &CaseInfo::SetApplicantAddress, c); },
      [&] { ReadNames(doc, "IV", "\r\n", &CaseInfo::SetInventor, nullptr, c); },
      [&] { ReadNames(doc, "AG", ",", &CaseInfo::SetAgent, &CaseInfo::SetAgency, c); },
      [&] { ReadPriorities(doc, c); },
      [&] { ReadLegalStatus(doc, c); },
  };
  for (const auto& block : blocks) {
    try {
      block();
    } catch (const com::ComError&) {
      // passed over: the next block is read
    }
  }
  c.SetCountryCode("KR");
  c.SetCaseTypeID(CaseTypeOf(c.AppNO()));
  result = FinishBasicInf(lngCurWork);
}

void DownAbstractPic(int32_t lngCurWork, bool& /*result*/) {
  std::string address;
  for (const html::Node& img : mc::HtmlDoc().GetElementsByTagName("img")) {
    const std::string src = img.GetAttribute("src").value_or("");
    if (src.find("remoteFile.do?method=bigFrontDraw") == std::string::npos) continue;
    address = eastasia::FullUrl(src, PageURL());
    break;
  }
  mc::DownAbstractPic(address, lngCurWork, "", "GET", "", nullptr);
}

}  // namespace brivo::adapters::krpo
