#include "adapters/us_commonwealth/google_bibliography.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "adapters/us_commonwealth/google_page.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::google {
namespace mc = modCommon;

namespace {

std::string Label(const html::Node& element) { return text::FoldCase(TrimBlanks(element.InnerText())); }

std::string WithoutChar(std::string_view text, char c) {
  std::string out;
  for (char ch : text)
    if (ch != c) out += ch;
  return out;
}

// The value of a row whose label is in the bibliographic table.
void BibRow(const html::Node& row, const std::string& label, CaseInfo& c) {
  const auto value = [&] { return row.Cells().Item(1)->InnerText(); };
  if (label == "publication number") {
    if (row.GetAttribute("class").value_or("").find("alternate") == std::string::npos)
      c.SetPubNO(Trimmed(WithoutChar(value(), ' ')));
  } else if (label == "publication date") {
    c.SetPubDate(mc::FormatDate(value(), 0));
  } else if (label == "application number") {
    c.SetAppNO(Trimmed(WithoutChar(value(), ' ')));
  } else if (label == "filing date") {
    c.SetAppDate(mc::FormatDate(value(), 0));
  } else if (label == "inventors") {
    c.SetInventor(Trimmed(value()));
  } else if (label == "original assignee" || label == "applicant") {
    c.SetApplicant(Trimmed(value()));
  } else if (label == "pct number") {
    c.SetIntAppNO(Trimmed(value()));
  } else if (label == "priority date") {
    c.SetPriority(CellText(row, 0) + "\t" + CellText(row, 1));
  }
}

void ClassificationRow(const html::Node& row, const std::string& label, CaseInfo& c) {
  const std::string value = row.Cells().Item(1)->InnerText();
  if (label == "international classification") {
    c.SetIntClass(Trimmed(WithoutChar(value, ' ')));
  } else if (label == "cooperative classification") {
    c.SetNatClass(Trimmed(value));
  }
}

// Rows with more than one cell, each with its label (cell 0, lower case).
template <class F>
void LabelledRows(const html::Node& table, F&& f) {
  for (const html::Node& row : table.Rows()) {
    if (row.Cells().Length() <= 1) continue;
    f(row, Label(*row.Cells().Item(0)));
  }
}

void ReadInternational(const html::Document& page, const html::Node& root, CaseInfo& c) {
  if (const auto title = FirstOfClass(root, "patent-title")) c.SetName(Trimmed(title->InnerText()));
  const auto bib = FirstOfClass(root, "patent-bibdata");
  if (!bib) return;
  LabelledRows(*bib, [&](const html::Node& row, const std::string& label) { BibRow(row, label, c); });
  if (const auto abstract = FirstOfClass(root, "abstract")) c.SetAbstract(abstract->InnerText());
  if (const auto claims = FirstOfClass(root, "patent-claims-section")) {
    if (const auto text = FirstOfClass(*claims, "patent-text")) c.SetClaims(text->InnerText());
  }
  const auto classifications = page.GetElementById("classifications");
  const auto parent = classifications ? classifications->ParentElement() : std::nullopt;
  const auto table = parent ? parent->GetElementsByTagName("table").Item(0) : std::nullopt;
  if (table)
    LabelledRows(*table, [&](const html::Node& row, const std::string& label) { ClassificationRow(row, label, c); });
}

// Whether a node ends the value of the label before it: a line break, the
// next label or a block of its own.
bool EndsValue(const html::Node& node) {
  if (node.NodeType() != html::NodeKind::kElement) return false;
  static constexpr std::string_view kEnds[] = {"BR", "B",  "P",  "DIV", "TABLE", "TR", "TD", "TH", "LI",
                                               "UL", "OL", "DL", "DT",  "DD",    "H1", "H2", "H3", "HR"};
  const std::string tag = node.TagName();
  return std::find(std::begin(kEnds), std::end(kEnds), tag) != std::end(kEnds);
}

// What follows a bold label up to the end of its line, whatever inline
// elements wrap it ("<b>Publication number</b>: <nobr>US 2010/0268739
// A1</nobr><br>"), with the separator before it (colon, blanks, line ends)
// and the blanks and line ends after it taken away. A label with nothing
// after it is no label of a value.
std::string ValueAfter(const html::Node& label) {
  auto next = label.NextSibling();
  if (!next) com::Raise(com::kErrObjectNotSet, "nextSibling");
  std::string value;
  for (; next && !EndsValue(*next); next = next->NextSibling()) {
    if (next->NodeType() == html::NodeKind::kText) {
      value += next->NodeValue();
    } else if (next->NodeType() == html::NodeKind::kElement) {
      value += next->InnerText();
    }
  }
  const std::size_t first = value.find_first_not_of(": \r\n\t");
  if (first == std::string::npos) return {};
  return value.substr(first, value.find_last_not_of(" \r\n\t") - first + 1);
}

// The value of a bold date or number label, without any colon in it.
std::string RawValue(const html::Node& label) { return WithoutChar(ValueAfter(label), ':'); }

void ReadMetadata(const html::Document& page, const html::Node& root, CaseInfo& c) {
  if (const auto sidebar = page.GetElementById("volume-info-sidebar")) {
    if (const auto title = FirstOfClass(*sidebar, "gb-volume-title")) c.SetName(Trimmed(title->InnerText()));
  }
  if (const auto summary = page.GetElementById("summarytable")) {
    if (const auto bib = FirstOfClass(*summary, "patent_bibdata")) {
      for (const html::Node& b : bib->GetElementsByTagName("b")) {
        const std::string label = Label(b);
        const std::string value = Trimmed(ValueAfter(b));
        if (label == "inventor") {
          c.SetInventor(value);
        } else if (label == "current u.s. classification") {
          c.SetNatClass(value);
        } else if (label == "original assignee") {
          c.SetApplicant(value);
        }
      }
    }
  }
  for (const html::Node& b : root.GetElementsByTagName("b")) {
    const std::string label = Label(b);
    if (label == "filing date") {
      c.SetAppDate(mc::FormatDate(RawValue(b), 0));
    } else if (label == "publication number") {
      // The document the page is about, as the other layout names it.
      c.SetPubNO(Trimmed(WithoutChar(RawValue(b), ' ')));
    } else if (label == "patent number") {
      c.SetRegNO(RawValue(b));
    } else if (label == "issue date") {
      c.SetRegDate(mc::FormatDate(RawValue(b), 0));
    }
  }
}

}  // namespace

void ReadBibliography(const html::Document& page, int32_t layout, CaseInfo& c) {
  const html::Node root = Root(page, layout);
  if (layout == kMetadata) {
    ReadMetadata(page, root, c);
  } else {
    ReadInternational(page, root, c);
  }
}

}  // namespace brivo::adapters::google
