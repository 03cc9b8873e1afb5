/*
 * Goes from the Japanese office's search page to a record and reads its data, abstract picture and
 * legal status into the current case. FetchBasePage runs first: it posts the search, opens the hit
 * through the list's form and hands back the base address and the form fields that later steps
 * take as parameters. Those steps start from the frames of mc::HtmlDoc(), resolve them against
 * that address and read what they load through ThreadHtmlDoc(). ReadRecord recognises fields by
 * the bracketed codes that begin the table rows.
 */
#include "adapters/east_asia/jp_ipdl_pages.h"

#include <optional>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"
#include "adapters/frame/required_node.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::jpipdl {
namespace mc = modCommon;
using eastasia::CellText;

namespace {

constexpr int32_t kNoHitDone = 30704;           // every download item
constexpr int32_t kNoEnglishAbstractDone = 16880;  // all but the document items
constexpr std::size_t kLawStatusListLength = 1000;

// The "src" of frame `index` of the document, made absolute against base; empty without it.
std::string FrameAddress(const html::Document& doc, int32_t index, const std::string& base) {
  const auto frame = doc.GetElementsByTagName("frame").Item(index);
  if (!frame) com::Raise(com::kErrObjectNotSet, "frame");
  return Resolved(frame->GetAttribute("src").value_or(""), base);
}

html::Node Form(const html::Document& doc, std::string_view id) {
  const auto form = doc.GetElementById(id);
  if (!form) com::Raise(com::kErrObjectNotSet, std::string(id));
  return *form;
}

// Posts the form with the overrides to its action; the action, or none when the post failed.
std::optional<std::string> PostForm(const html::Node& form, const std::string& base,
                                    const com::Dictionary* overrides = nullptr) {
  // The resolved action is also the return value, because the links and forms of the page that
  // comes back must be resolved against it.
  const std::string action = Resolved(form.GetAttribute("action").value_or(""), base);
  if (!Load(action, "POST", modSearch::GetFormPostData(form, overrides))) return std::nullopt;
  return action;
}

// Some of the page's script variables are arrays, of which the first item is wanted; others hold
// the value directly.
std::string ScriptText(const html::Document& doc, std::string_view name, bool firstElement) {
  const html::ScriptValue value = doc.GetScriptGlobal(name);
  return firstElement ? value.Item(0).Text() : value.Text();
}

void ReadPriority(const html::Node& table, CaseInfo& c) {
  const html::NodeList rows = table.Rows();
  // Captions and values alternate in a row: cells 0, 2 and 4 of row 1 give the heading line, and
  // cells 1, 3 and 5 of each row from 1 on give a value line. Row 1 therefore serves for both.
  const html::Node first = eastasia::RowOf(table, 1);
  std::string text = CellText(first, 0) + "\t" + CellText(first, 2) + "\t" + CellText(first, 4) + "\r\n";
  for (int32_t r = 1; r < rows.Length(); ++r) {
    const html::Node row = *rows.Item(r);
    // A row without a fourth cell gives an empty date, as the missing cell must not be
    // dereferenced.
    std::string date = row.Cells().Item(3) ? row.Cells().Item(3)->InnerText() : std::string();
    text += CellText(row, 1) + "\t" + mc::FormatDate(date, 0) + "\t" + CellText(row, 5) + "\r\n";
  }
  c.SetPriority(text);
}

std::string RawCell(const html::Node& row, int32_t cell) { return Need(row.Cells().Item(cell), "cell").InnerText(); }

void ReadRow(const html::Node& table, const html::Node& row, CaseInfo& c) {
  // Looks at the first 20 characters, removes line breaks, trims and keeps four, so
  // "\r\n(11)Publication number" gives "(11)". The comparisons below depend on the code being
  // first in the row.
  const std::string label =
      text::Left(Trimmed(ReplaceText(ReplaceText(text::Left(row.InnerText(), 20), "\r", ""), "\n", "")), 4);
  std::string value;
  if (label == "(11)") {
    c.SetPubNO(CellText(row, 2));
  } else if (label == "(43)") {
    value = RawCell(row, 2);
    c.SetPubDate(mc::FormatDate(value, 0));
  } else if (label == "(51)") {
    // Removes runs of three blanks used as padding; single blanks inside the classification stay.
    c.SetIntClass(Trimmed(ReplaceText(RawCell(row, 1), "   ", "")));
  } else if (label == "(21)") {
    // This row carries two fields, the application number in cell 1 and the applicant in cell 3;
    // the (22) row pairs the filing date and the inventor in the same way.
    c.SetAppNO(CellText(row, 1));
    c.SetApplicant(CellText(row, 3));
  } else if (label == "(22)") {
    value = RawCell(row, 1);
    c.SetAppDate(mc::FormatDate(value, 0));
    c.SetInventor(CellText(row, 3));
  } else if (label == "(30)") {
    ReadPriority(table, c);
  } else if (label == "(54)") {
    c.SetName(Trimmed(ReplaceText(RawCell(row, 0), "(54)", "")));
  } else if (label == "(57)") {
    // The text is taken from the first cell of the table's second row, whichever row matched the
    // code, and the caption is removed together with its line break.
    c.SetAbstract(Trimmed(ReplaceText(RawCell(eastasia::RowOf(table, 1), 0), "(57)Abstract:\r\n", "")));
  }
}

}  // namespace

// Goes through the page's tables in document order, so when a code occurs more than once, the last
// row read wins.
void ReadRecord(const html::Document& page, CaseInfo& c) {
  for (const html::Node& table : page.GetElementsByTagName("TABLE"))
    for (const html::Node& row : table.Rows()) ReadRow(table, row, c);
}

// After a successful load the callers here read the new page through ThreadHtmlDoc().
bool Load(const std::string& address, const std::string& method, const std::string& body) {
  return mc::GetHtmlPage(address, method, body, "", true, nullptr, false);
}

std::string Resolved(const std::string& link, const std::string& base) { return eastasia::FullUrl(link, base); }

// The first letter alone decides, so "A1" gives "2" and "U" gives "3". Other letters, lower case
// included, and an empty code give "99".
std::string GetCaseTypeID(const std::string& kindCode) {
  if (kindCode.empty()) return "99";
  switch (kindCode[0]) {
    case 'A':
    case 'B':
    case 'C':
      return "2";
    case 'U':
    case 'Y':
    case 'Z':
      return "3";
    default:
      return "99";
  }
}

bool FetchBasePage(std::string& baseUrl, com::DictionaryRef& formFields) {
  // Both outputs are reset before anything is loaded, so values of an earlier case cannot remain
  // when a later step fails.
  baseUrl.clear();
  formFields = com::Dictionary::Create();
  const auto& site = ThreadAdapterState().g_Site;
  const std::string searchPage = site ? site->PageURL() : std::string();
  if (!Load(searchPage)) return false;
  std::string number, kind;
  // Splits the key that the result lists build: "JP,1999-204957,A" gives the number "1999-204957"
  // and the kind "A". The office in front is not used.
  ThreadCommon().RegMatch(ThreadCase().IPNO(), ",(.*?),(.*)", number, kind);
  formFields->Set(com::Variant("N2001"), com::Variant(number));
  formFields->Set(com::Variant("N1001"), com::Variant(kind));
  const auto searched = PostForm(Form(ThreadHtmlDoc(), "form1"), searchPage, formFields.get());
  if (!searched) return false;
  const std::string listAddress = FrameAddress(ThreadHtmlDoc(), 1, *searched);
  if (!Load(listAddress)) return false;
  const auto firstTable = ThreadHtmlDoc().GetElementsByTagName("TABLE").Item(0);
  // A first table without links means the search found nothing. That is a valid answer, so the
  // work is marked done and true is returned, with baseUrl left empty.
  if (!firstTable || firstTable->GetElementsByTagName("A").Length() == 0) {
    mc::SetWorkDone(kNoHitDone);
    return true;
  }
  const html::Document& list = ThreadHtmlDoc();
  // The same dictionary now holds the overrides for the list's form, so the search fields must be
  // cleared first.
  formFields->RemoveAll();
  // These values exist only as script variables of the list page and have to be read before the
  // post below loads another page.
  const std::pair<const char*, std::string> fields[] = {
      {"N0500", ScriptText(list, "DL", true)}, {"N0501", ScriptText(list, "PI", true)}, {"N0502", "0001"},
      {"N0503", "0"},  {"N0504", "2"}, {"N0510", ScriptText(list, "EL", true)}, {"N0002", ScriptText(list, "DK", false)},
      {"N0001", ScriptText(list, "MID", false)}, {"N0000", "523"},
  };
  for (const auto& [name, value] : fields) formFields->Set(com::Variant(name), com::Variant(value));
  const auto record = PostForm(Form(list, "form1"), listAddress, formFields.get());
  if (!record) return false;
  // The remaining fields go back to the caller as overrides for later forms; these two are taken
  // out so that such a form sends its own values for them.
  formFields->Remove(com::Variant("N0000"));
  formFields->Remove(com::Variant("N0504"));
  const auto paj = ThreadHtmlDoc().GetElementById("PAJ");
  // Without the PAJ form there is no abstract page to open, so the record page itself becomes the
  // base.
  if (!paj) {
    baseUrl = *record;
    CaseInfo& c = ThreadCase();
    c.SetHtmlStatusID("2");
    c.SetAPicStatusID("2");
    mc::SetWorkDone(kNoEnglishAbstractDone);
    return true;
  }
  const auto abstract = PostForm(*paj, *record);
  if (!abstract) return false;
  baseUrl = *abstract;
  return true;
}

void DownBasicInf(int32_t lngCurWork, bool& result, const std::string& baseUrl) {
  // The record's text is in the second frame. When it cannot be loaded, result keeps the caller's
  // value and the work is not marked done here.
  if (!Load(FrameAddress(mc::HtmlDoc(), 1, baseUrl))) return;
  ReadRecord(ThreadHtmlDoc(), ThreadCase());
  result = FinishBasicInf(lngCurWork);
}

void DownAbstractPic(int32_t lngCurWork, const std::string& baseUrl) {
  if (!Load(FrameAddress(mc::HtmlDoc(), 1, baseUrl))) return;
  std::string address;
  for (const html::Node& img : ThreadHtmlDoc().GetElementsByTagName("img")) {
    const auto parent = img.ParentElement();
    // The right picture is the first one whose parent element has the abstract caption within its
    // first 20 characters; other images on the page are passed by.
    if (!parent || text::Left(parent->InnerText(), 20).find("(57)Abstract:") == std::string::npos) continue;
    address = Resolved(img.GetAttribute("src").value_or(""), baseUrl);
    break;
  }
  // Also called when no picture was found, with an empty address.
  mc::DownAbstractPic(address, lngCurWork, "", "GET", "", nullptr);
}

void DownLawStatus(int32_t lngCurWork, const std::string& baseUrl) {
  const std::string menu = FrameAddress(mc::HtmlDoc(), 0, baseUrl);
  if (!Load(menu)) return;
  const auto link = ThreadHtmlDoc().GetElementById("KeikaLink");
  // A record without this link offers no status to read, which counts as finished work, not as a
  // failure.
  if (!link) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  const auto progress = PostForm(*link, menu);
  if (!progress) {
    FetchFailed(lngCurWork);
    return;
  }
  // The site's answer for a case without registration is also a complete result, so no table is
  // looked for.
  if (eastasia::LastResponseText().find("not registered") != std::string::npos) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  if (!Load(FrameAddress(ThreadHtmlDoc(), 0, *progress))) {
    FetchFailed(lngCurWork);
    return;
  }
  const auto table = ThreadHtmlDoc().GetElementsByTagName("TABLE").Item(0);
  if (!table) com::Raise(com::kErrObjectNotSet, "TABLE");
  CaseInfo& c = ThreadCase();
  std::string lines;
  const html::NodeList rows = table->Rows();
  for (int32_t r = 0; r < rows.Length(); ++r) {
    const html::Node row = *rows.Item(r);
    const std::string status = CellText(row, 0);
    const std::string detail = CellText(row, 1);
    lines += status + "\t" + detail + "\r\n";
    // Each row adds a line to the list, but only the last row supplies the current status and its
    // date.
    if (r != rows.Length() - 1) continue;
    c.SetLawStatus(status);
    // Finds a date in parentheses within the detail text, so "(12.3.2004)" gives "12.3.2004".
    // Without one the begin date is left as it was.
    if (const auto date = eastasia::FirstGroup(detail, "\\((\\d{1,2}\\.\\d{1,2}\\.\\d{1,4})\\)")) {
      std::string d = *date;
      c.SetLawStatusBeginDate(mc::FormatDate(d, 0));
    }
  }
  // The list is cut to the length limit, so a long history loses its last lines, while LawStatus
  // still comes from the last row.
  c.SetLawStatusList(text::Left(lines, kLawStatusListLength));
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::jpipdl
