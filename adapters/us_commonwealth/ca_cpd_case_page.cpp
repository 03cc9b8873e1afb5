#include "adapters/us_commonwealth/ca_cpd_case_page.h"

#include <optional>
#include <string>
#include <string_view>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/us_commonwealth/ca_cpd_value_node.h"
#include "engine/adapter_runtime.h"
#include "platform/regex/regexp.h"
#include "platform/text/utf16.h"
#include "adapters/frame/required_node.h"
#include "adapters/frame/replace_text.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr std::string_view kBlankCrLf = " \r\n";
constexpr size_t kLawStatusListLength = 1000;

html::Node ValueAfter(const html::Node& element, std::string_view id) { return Need(CaValueNode(element), id); }

// The value of a labelled field of the summary page; error 91 without it.
std::string Field(std::string_view id) {
  const html::Node label = Need(mc::HtmlDoc().GetElementById(id), id);
  return ValueAfter(label, id).InnerText();
}

std::string DateOf(std::string_view id) { return mc::FormatDate(std::string_view(Trimmed(Field(id))), 0); }

// Runs a step whose failure leaves its column as it was.
template <class F>
void Optional(F&& step) {
  try {
    step();
  } catch (const com::ComError&) {
    // Later fields of the page may be missing without a word.
  }
}

std::string CellText(const html::Node& row, int32_t cell) {
  return Trimmed(Need(row.Cells().Item(cell), "cell").InnerText());
}

std::string PriorityLines() {
  std::string lines;
  const auto table = mc::HtmlDoc().GetElementById("appPriorityTable");
  if (!table) return lines;
  for (const html::Node& row : table->Rows()) {
    if (row.Cells().Length() < 3) continue;
    lines += CellText(row, 0) + "\t" + CellText(row, 1) + "\t" + CellText(row, 2) + "\r\n";
  }
  return lines;
}

// The claims text from its first claim number; none when the claims page
// holds no claims paragraph or no number.
std::optional<std::string> ClaimsOf(html::Document& page) {
  const html::NodeList links = page.GetElementsByTagName("A");
  std::optional<html::Node> claimsLink;
  for (int32_t k = links.Length() - 1; k >= 0 && !claimsLink; --k)
    if (links.Item(k)->InnerText() == "Claims") claimsLink = links.Item(k);
  if (!claimsLink) return std::nullopt;
  const html::Node parent = Need(claimsLink->ParentElement(), "parent");
  const html::Node block = Need(parent.ParentElement(), "parent");
  const auto paragraph = block.GetElementsByTagName("p").Item(0);
  if (!paragraph) return std::nullopt;
  const std::string text = paragraph->InnerText();

  korm::clsCommonMain& common = ThreadCommon();
  re::RegExp& re = *common.g_re();
  struct SingleLine {
    re::RegExp& re;
    ~SingleLine() { re.SetMultiline(false); }
  } singleLine{re};
  re.SetMultiline(true);
  std::string number;
  if (!common.RegMatch(text, "(\\d{1,}).*", number)) return std::nullopt;
  return common.TrimChar(text.substr(text.find(number)), kBlankCrLf);
}

// The case address with every "summary.html" as "claims.html".
std::string ClaimsAddress(std::string address) {
  return ReplaceText(std::move(address), "summary.html", "claims.html");
}

}  // namespace

void CaDownBasicInf(int32_t lngCurWork, bool& result) {
  korm::clsCommonMain& common = ThreadCommon();
  CaseInfo& c = ThreadCase();
  // The page's own number ("CA 2512345"), which the frame holds against the case's.
  Optional([&] { c.SetPubNO(Trimmed(Field("patentNum"))); });
  c.SetName(Trimmed(Field("EnglishTitle")));
  {
    const html::Node label = Need(mc::HtmlDoc().GetElementById("abstract"), "abstract");
    c.SetAbstract(common.TrimChar(ValueAfter(Need(label.ParentElement(), "abstract"), "abstract").InnerText(),
                                  kBlankCrLf));
  }
  c.SetIntClass(Trimmed(Field("intlClass")));
  c.SetInventor(Trimmed(Field("inventors")));
  c.SetApplicant(Trimmed(Field("applicants")));
  c.SetAgency(Trimmed(Field("agent")));
  c.SetRegDate(DateOf("issued"));

  std::string pct;
  Optional([&] { pct = Trimmed(Field("pct")); });
  if (pct == "No") {
    Optional([&] { c.SetAppDate(DateOf("filingDate")); });
    Optional([&] { c.SetPubDate(DateOf("pubDate")); });
  } else {
    Optional([&] { c.SetIntAppDate(DateOf("filingDate")); });
    Optional([&] { c.SetIntPubDate(DateOf("pubDate")); });
    Optional([&] { c.SetIntAppNO(Trimmed(Field("pctNum"))); });
    Optional([&] { c.SetIntPubNO(Trimmed(Field("pubNum"))); });
  }
  c.SetPriority("");
  Optional([&] { c.SetPriority(PriorityLines()); });

  const std::string claimsUrl = ClaimsAddress(c.URL());
  Optional([&] {
    if (!mc::GetHtmlPage(claimsUrl, "GET", "", "", true, nullptr, false)) {
      FetchFailed(lngCurWork);
      return;
    }
    if (const auto claims = ClaimsOf(ThreadHtmlDoc())) c.SetClaims(*claims);
  });
  result = FinishBasicInf(lngCurWork);
}

void CaDownAbstractPic(int32_t lngCurWork, bool& result) {
  CaseInfo& c = ThreadCase();
  std::string address;
  for (const html::Node& image : mc::HtmlDoc().GetElementsByTagName("img")) {
    if (image.GetAttribute("class").value_or("") != "width60" &&
        image.GetAttribute("alt").value_or("").rfind("Representative Drawing", 0) != 0)
      continue;
    address = image.GetAttribute("src").value_or("");
    clsBllMain::GetFullUrl(address, c.URL());
    break;
  }
  result = mc::DownAbstractPic(address, lngCurWork, "", "GET", "", nullptr);
}

void CaDownLawStatus(int32_t lngCurWork, bool& /*result*/) {
  CaseInfo& c = ThreadCase();
  std::string address;
  for (const html::Node& link : mc::HtmlDoc().GetElementsByTagName("A")) {
    if (link.InnerText() != "View Administrative Status") continue;
    address = link.GetAttribute("href").value_or("");
    if (!address.empty()) clsBllMain::GetFullUrl(address, c.URL());
    break;
  }
  if (address.empty()) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  if (!mc::GetHtmlPage(address, "GET", "", "", true, nullptr, false)) {
    FetchFailed(lngCurWork);
    return;
  }
  const auto table = ThreadHtmlDoc().GetElementById("administrativeStatusTable");
  if (!table) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  // Every row is read before a column is written.
  std::string list;
  std::string status;
  std::string since;
  const html::NodeList rows = table->Rows();
  for (int32_t r = 0; r < rows.Length(); ++r) {
    const html::Node row = *rows.Item(r);
    const std::string first = CellText(row, 0);
    const std::string second = CellText(row, 1);
    list += first + "\t" + second + "\r\n";
    if (r + 1 == rows.Length()) {
      status = first;
      since = Need(row.Cells().Item(1), "cell").InnerText();
    }
  }
  if (rows.Length() > 0) {
    c.SetLawStatus(status);
    c.SetLawStatusBeginDate(mc::FormatDate(std::string_view(since), 0));
  }
  c.SetLawStatusList(text::Left(list, kLawStatusListLength));
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters
