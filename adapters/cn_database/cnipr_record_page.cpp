/*
 * Fetches the record page, decides which of its layouts it has and copies its columns into the
 * case. GetBasePage posts the stored search body and writes the reply into g_Doc; GetRecordKind
 * then finds the detail table there, and ReadColumns walks from that table to its neighbours.
 * ReadRecordPage ties the reading to the work item and ends the session when an error meets a page
 * with a check code. Row and cell numbers count from 0 and depend on the record kind.
 */
#include "adapters/cn_database/cnipr_record_page.h"

#include <string>
#include <string_view>

#include "adapters/cn_database/cnipr_login.h"
#include "adapters/cn_database/cnipr_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/chinese_numbers.h"
#include "adapters/frame/required_node.h"
#include "common/clock.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::cnipr {
namespace mc = modCommon;

namespace {

// Four requests mean at most three pauses and three login checks, since the loop ends right after
// the last request.
constexpr int kMaxRecordRequests = 4;
constexpr std::string_view kPatentNumberLabel = "专利号";

html::Node CellOf(const html::Node& table, int32_t r, int32_t c) {
  const html::Node row = Need(table.Rows().Item(r), "row");
  return Need(row.Cells().Item(c), "cell");
}

// The text of the first "span" of row r, cell c.
std::string Value(const html::Node& table, int32_t r, int32_t c) {
  return Need(CellOf(table, r, c).GetElementsByTagName("span").Item(0), "span").InnerText();
}

std::string Trimmed(const std::string& text) { return mc::TrimNone(text); }
std::string Date(const std::string& text) { return mc::FormatDate(std::string_view(text), 0); }

bool HasCheckCode() { return mc::HtmlDoc().GetElementById("checkCode").has_value(); }

// The cell holds a date and a number in either order. "2010.1.4 PCT/CN2010/070001" matches the
// first pattern and "PCT/CN2010/070001 2010.1.4" the second. The whole cell is stored as the
// number beforehand, so text that fits neither is kept and the date stays unset.
void InternationalApplication(CaseInfo& c, const std::string& cell) {
  korm::clsCommonMain& common = ThreadCommon();
  std::string g1, g2, g3;
  c.SetIntAppNO(cell);
  if (common.RegMatch(cell, R"((\d{1,4}[\.-]\d{1,2}[\.-]\d{1,2}) (.*))", g1, g2, g3)) {
    c.SetIntAppDate(Date(g1));
    c.SetIntAppNO(Trimmed(g2));
  } else if (common.RegMatch(cell, R"((.*) (\d{1,4}[\.-]\d{1,2}[\.-]\d{1,2}))", g1, g2, g3)) {
    c.SetIntAppNO(Trimmed(g1));
    c.SetIntAppDate(Date(g2));
  }
}

// Works like the application cell but needs three parts: "2010-07-08 WO2010/075759 ZH" gives date,
// number and language, and the reverse pattern takes number, language and date. A cell with fewer
// parts stays whole as the number.
void InternationalPublication(CaseInfo& c, const std::string& cell) {
  korm::clsCommonMain& common = ThreadCommon();
  std::string g1, g2, g3;
  c.SetIntPubNO(cell);
  if (common.RegMatch(cell, R"((\d{1,4}[\.-]\d{1,2}[\.-]\d{1,2}) (.*) (.*))", g1, g2, g3)) {
    c.SetIntPubDate(Date(g1));
    c.SetIntPubNO(g2);
    c.SetIntPubLan(g3);
  } else if (common.RegMatch(cell, R"((.*) (.*) (\d{1,4}[\.-]\d{1,2}[\.-]\d{1,2}))", g1, g2, g3)) {
    c.SetIntPubNO(g1);
    c.SetIntPubLan(g2);
    c.SetIntPubDate(Date(g3));
  }
}

// The claims follow T3, after one node in between, or two when the first
// of them is a comment.
void Claims(CaseInfo& c, const html::Node& t3) {
  const auto n = t3.NextSibling();
  if (!n) return;
  std::optional<html::Node> claims = n->NextSibling();
  if (n->NodeType() == html::NodeKind::kComment) claims = claims ? claims->NextSibling() : std::nullopt;
  c.SetClaims(Trimmed(Need(claims, "claims").InnerText()));
}

// Cells read with Value are required. The two read through an optional span, city code and
// abstract, are skipped when the span is missing.
void ReadColumns(const html::Document& doc, int32_t kind, const html::Node& t1, CaseInfo& c) {
  for (const html::Node& div : doc.GetElementsByTagName("div")) {
    if (div.GetAttribute("class").value_or("") != "zhuanli_name") continue;
    c.SetName(Trimmed(div.InnerText()));
    break;
  }
  c.SetAppNO(Trimmed(Value(t1, 0, 0)));
  // Read back from the case, so that type and country are derived from the trimmed number.
  const std::string number = c.AppNO();
  SetTypeAndCountry(c, number, ChineseBy::kPrefixOnly);
  c.SetAppDate(Date(Value(t1, 0, 1)));
  c.SetPubNO(Trimmed(Value(t1, 0, 2)));
  c.SetPubDate(Date(Value(t1, 0, 3)));
  c.SetApplicant(Trimmed(Value(t1, 1, 0)));
  c.SetInventor(Trimmed(Value(t1, 2, 0)));

  const bool detailed = kind != kPatentNumber;
  if (detailed) {
    c.SetApplicantAddress(Trimmed(Value(t1, 3, 0)));
    if (const auto span = CellOf(t1, 3, 1).GetElementsByTagName("span").Item(0))
      c.SetCityCode(Trimmed(span->InnerText()));
  }
  // The layout with a patent number has no address row, so its class row moves up from 4 to 3.
  const int32_t classRow = detailed ? 4 : 3;
  c.SetNatClass(Trimmed(Value(t1, classRow, 0)));
  c.SetIntClass(Trimmed(Value(t1, classRow, 1)));
  c.SetPriority(Trimmed(Value(t1, 5, 0)));

  if (!detailed) {
    const html::Node t4 = Need(t1.NextSibling(), "T4");
    c.SetAbstract(Trimmed(Value(t4, 1, 0)));
    return;
  }
  // T2 is the first child of the element after T1, and T3 follows that element, not T2 itself. The
  // steps rely on this exact adjacency, so an extra node in between would shift them all.
  const html::Node t2 = Need(Need(t1.NextSibling(), "T2").FirstChild(), "T2");
  c.SetAgency(Trimmed(Value(t2, 0, 0)));
  c.SetAgent(Trimmed(Value(t2, 0, 1)));
  InternationalApplication(c, Trimmed(Value(t2, 1, 0)));
  InternationalPublication(c, Trimmed(Value(t2, 1, 1)));
  c.SetEnterCountryDate(Date(Trimmed(Value(t2, 1, 2))));
  c.SetRegDate(Date(Value(t2, 2, 1)));
  c.SetParentApp(Trimmed(Value(t2, 3, 0)));

  const html::Node t3 = Need(Need(t2.ParentElement(), "T2").NextSibling(), "T3");
  // The abstract is in the last row, whatever the number of rows before it.
  const html::NodeList rows = t3.Rows();
  const html::Node last = Need(rows.Item(rows.Length() - 1), "row");
  if (const auto span = Need(last.Cells().Item(0), "cell").GetElementsByTagName("span").Item(0))
    c.SetAbstract(Trimmed(span->InnerText()));
  Claims(c, t3);
}

}  // namespace

std::string CaseAddress(const CaseInfo& c) { return c.URL(); }

// Returns what the latest request reported. An error is logged instead of passed on, and result
// then keeps its value, which is False before the first record request.
bool GetBasePage(const com::Dictionary* headers) {
  AdapterState& s = ThreadAdapterState();
  bool result = false;
  try {
    const std::string body = CaseAddress(ThreadCase());
    if (body.empty()) return false;
    const std::string server = ServerRoot();
    // The record request needs a session cookie, so a thread without one visits the index page
    // first and gives up if that fails.
    if (s.g_strSessionID.empty()) {
      if (!mc::GetHtmlPage(server + "index.jsp", "GET", "", "", true, headers, false)) return false;
      s.g_strSessionID = mc::GetCookieValue("JSESSIONID");
    }
    const std::string pageUrl = ThreadSite().PageURL();
    for (int request = 1;; ++request) {
      result = mc::GetHtmlPage(pageUrl, "POST", body, "", false, headers, false);
      if (!s.g_Http) com::Raise(com::kErrObjectNotSet, "g_Http");
      // g_Doc can hold another type; replacing it first keeps std::get from throwing.
      if (!std::holds_alternative<html::Document>(s.g_Doc)) s.g_Doc = html::Document();
      std::get<html::Document>(s.g_Doc).Write(s.g_Http->ResponseText(), pageUrl);
      const std::string session = mc::GetCookieValue("JSESSIONID");
      // A reply without the cookie must not wipe out the session already known.
      if (!session.empty()) s.g_strSessionID = session;
      // Tested before the pause and the login check, so g_Http still holds the record page's reply
      // when the loop ends.
      if (!HasCheckCode() || request == kMaxRecordRequests) break;
      korm::CurrentClock().Sleep(std::chrono::milliseconds(1000));
      CheckLoginServer();
    }
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetBasePage", kClassName));
  }
  return result;
}

// The table must be empty on entry: the test after the loop looks only at whether it has a value,
// so an old node would pass as found.
int32_t GetRecordKind(std::optional<html::Node>& table) {
  for (const html::Node& t : mc::HtmlDoc().GetElementsByTagName("TABLE")) {
    if (t.GetAttribute("class").value_or("") != "xilanneirong") continue;
    table = t;
    break;
  }
  if (!table) return kNoDetailTable;
  // The label is tested before the design type, so a design record in the patent-number layout is
  // reported as kPatentNumber.
  const std::string probe = Trimmed(CellOf(*table, 0, 2).InnerText());
  if (text::Mid(probe, 0, 3) == kPatentNumberLabel) return kPatentNumber;
  if (clsBllMain::GetCNIPType(Trimmed(Value(*table, 0, 0))) == ToInt(CaseTypeIDEnum::Design)) return kDesign;
  return kRegular;
}

// Reads g_Doc again at each call and caches nothing, so the answer follows whichever page was
// written last.
int32_t RecordKind() {
  std::optional<html::Node> unused;
  return GetRecordKind(unused);
}

int32_t ReadBasicInformation(CaseInfo& c) {
  std::optional<html::Node> t1;
  const int32_t kind = GetRecordKind(t1);
  if (kind != kNoDetailTable) ReadColumns(mc::HtmlDoc(), kind, *t1, c);
  return kind;
}

void ReadRecordPage(int32_t lngCurWork, bool& result, bool& needReLogin) {
  try {
    // Without a detail table the failure is recorded and both output flags keep the caller's
    // values.
    if (ReadBasicInformation(ThreadCase()) == kNoDetailTable) {
      ParsingFormat(lngCurWork, "DownBasicInf", kClassName);
      return;
    }
    result = FinishBasicInf(lngCurWork);
  } catch (const com::ComError&) {
    // A page that asks for a check code means the session is gone: log out
    // now and start a new session with the next case.
    try {
      if (HasCheckCode()) {
        LogoutServer();
        needReLogin = true;
      }
    } catch (const com::ComError&) {
      // Further errors are ignored here; the first one is recorded.
    }
    // The inner handler has ended by now, so this rethrows the first error, not one raised while
    // looking for the check code.
    throw;
  }
}

}  // namespace brivo::adapters::cnipr
