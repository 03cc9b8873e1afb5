/*
 * Builds the request that a listed case stores, replays it, and reads the detail page it yields
 * into the thread's case. DetailUrlTemplate joins an address and a search body with CR LF;
 * FetchBasePage splits that text again, logs in as guest and posts the search. The Down methods
 * read the current page from mc::HtmlDoc(), so FetchBasePage has to succeed before them. The
 * StoredRequest it fills also gives DownLawStatus the address its relative link is resolved
 * against.
 */
#include "adapters/cn_database/cniprv1_case_page.h"

#include <optional>
#include <string_view>
#include <vector>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::cniprv1 {
namespace mc = modCommon;

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kDatePattern = "\\d{1,4}[\\.-]\\d{1,2}[\\.-]\\d{1,2}";

bool Post(const std::string& url, const std::string& body) {
  return mc::GetHtmlPage(url, "POST", body, "", false, nullptr, false);
}

// Looks at the latest answer in the thread's g_Http, so it has to be asked directly after the
// login post it judges. Without an HTTP object the answer is False.
bool LastAnswerSaysWrongPassword() {
  const auto& http = ThreadAdapterState().g_Http;
  return http && http->ResponseText().find(kWrongPassword) != std::string::npos;
}

// A missing row or cell raises an error instead of giving empty text, so callers check the lengths
// first where a cell is optional.
std::string CellText(const html::Node& table, int32_t row, int32_t cell) {
  const auto r = table.Rows().Item(row);
  const auto c = r ? r->Cells().Item(cell) : std::nullopt;
  if (!c) com::Raise(com::kErrObjectNotSet, "cell");
  return c->InnerText();
}

std::string Date(const std::string& text) { return mc::FormatDate(std::string_view(text), 0); }

// The whole text is stored as the number first and stays there when neither pattern fits.
// "PCT/JP2004/001234 2004.2.5" fails the date-first pattern, as no blank follows the date, and the
// second one splits it into number and date.
void SetIntApplication(korm::clsCommonMain& common, CaseInfo& c, const std::string& value) {
  c.SetIntAppNO(value);
  std::string a, b;
  const std::string date(kDatePattern);
  if (common.RegMatch(value, "(" + date + ") (.*)", a, b)) {
    c.SetIntAppDate(Date(a));
    c.SetIntAppNO(mc::TrimNone(b));
  } else if (common.RegMatch(value, "(.*) (" + date + ")", a, b)) {
    c.SetIntAppNO(mc::TrimNone(a));
    c.SetIntAppDate(Date(b));
  }
}

// Expects number, language and date, with the date at either end: "WO2004/070000 JA 2004.8.19"
// gives the number "WO2004/070000" and the language "JA". With only a number and a date neither
// pattern fits, and the whole text remains the number.
void SetIntPublication(korm::clsCommonMain& common, CaseInfo& c, const std::string& value) {
  c.SetIntPubNO(value);
  std::string a, b, d;
  const std::string date(kDatePattern);
  if (common.RegMatch(value, "(" + date + ") (.*) (.*)", a, b, d)) {
    c.SetIntPubDate(Date(a));
    c.SetIntPubNO(b);
    c.SetIntPubLan(d);
  } else if (common.RegMatch(value, "(.*) (.*) (" + date + ")", a, b, d)) {
    c.SetIntPubNO(a);
    c.SetIntPubLan(b);
    c.SetIntPubDate(Date(d));
  }
}

// Writes the column of a label; False for a label the page table does not map.
bool SetLabelled(korm::clsCommonMain& common, CaseInfo& c, const std::string& label, const std::string& value) {
  using Setter = void (CaseInfo::*)(std::string);
  struct Plain {
    std::string_view label;
    Setter set;
    // True sends the value through Date before it is stored.
    bool date;
  };
  static const Plain kPlain[] = {
      {"名称:", &CaseInfo::SetName, false},
      {"申请（专利）号:", &CaseInfo::SetAppNO, false},
      {"申请日:", &CaseInfo::SetAppDate, true},
      {"公开（公告）号:", &CaseInfo::SetPubNO, false},
      {"公开（公告）日:", &CaseInfo::SetPubDate, true},
      {"主分类号:", &CaseInfo::SetNatClass, false},
      {"分类号:", &CaseInfo::SetIntClass, false},
      {"优先权:", &CaseInfo::SetPriority, false},
      {"申请（专利权）人:", &CaseInfo::SetApplicant, false},
      {"地址:", &CaseInfo::SetApplicantAddress, false},
      {"国省代码:", &CaseInfo::SetCityCode, false},
      {"发明（设计）人:", &CaseInfo::SetInventor, false},
      {"进入国家日期:", &CaseInfo::SetEnterCountryDate, true},
      {"专利代理机构:", &CaseInfo::SetAgency, false},
      {"代理人:", &CaseInfo::SetAgent, false},
      {"分案申请号:", &CaseInfo::SetParentApp, false},
      {"颁证日:", &CaseInfo::SetRegDate, true},
  };
  for (const Plain& p : kPlain) {
    // The comparison is for the whole label, colon included, so "分类号:" cannot catch the row of
    // "主分类号:".
    if (label != p.label) continue;
    (c.*p.set)(p.date ? Date(value) : value);
    return true;
  }
  if (label == "国际申请:") {
    SetIntApplication(common, c, value);
    return true;
  }
  if (label == "国际公布:") {
    SetIntPublication(common, c, value);
    return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> ChannelOf(const html::Document& doc) {
  const auto channel = doc.GetElementById("channelid");
  if (!channel) return std::nullopt;
  return channel->Value();
}

// The "=" of the search word is already written as %3D, so only the channel is encoded here.
// XXXXXX has to stay literal, since the list walker replaces it with the case's number.
std::string DetailUrlTemplate(const std::string& channel, const std::string& pageUrl) {
  return Resolved("Patent-Detail.jsp", pageUrl) + std::string(kCrLf) +
         "issearch=on&searchword=an%3D(XXXXXX)&channelid=" + FireOnceTimers::URLEncode(channel) +
         "&record=1&searchType=0";
}

std::string GetDetailUrlTemplate(const html::Document& doc, const std::string& pageUrl) {
  const auto channel = ChannelOf(doc);
  return channel ? DetailUrlTemplate(*channel, pageUrl) : std::string();
}

// CR LF marks a stored request; a plain address in the URL column counts as none.
std::string CaseAddress(const CaseInfo& c) {
  return c.URL().find(kCrLf) == std::string::npos ? std::string() : c.URL();
}

bool FetchBasePage(StoredRequest& request) {
  const std::string stored = CaseAddress(ThreadCase());
  // A case without its search body has nothing to replay.
  if (stored.empty()) com::Raise(com::kErrSubscriptOutOfRange, "GetBasePage");
  // Text after a second CR LF is cut off, so postData is the search body alone.
  const auto split = stored.find(kCrLf);
  request.detailUrl = stored.substr(0, split);
  request.postData = stored.substr(split + kCrLf.size());
  if (const auto more = request.postData.find(kCrLf); more != std::string::npos) request.postData.resize(more);

  const std::string login = Resolved("about:./../login", request.detailUrl);
  if (!Post(login, GuestLoginBody(false))) return false;
  // Each further login is tried only while the latest answer still reports a wrong password. The
  // mirror's account comes last, and only when a mirror is set and the login address contains its
  // host.
  if (LastAnswerSaysWrongPassword() && !Post(login, GuestLoginBody(true))) return false;
  const std::string mirror = MirrorHost();
  if (LastAnswerSaysWrongPassword() && !mirror.empty() && login.find(mirror) != std::string::npos &&
      !Post(login, MirrorLoginBody()))
    return false;
  // The same body goes to the search page first and then to the detail page; a failed search ends
  // the replay.
  if (!Post(Resolved("hyjs-jieguo-ys.jsp", request.detailUrl), request.postData)) return false;
  return Post(request.detailUrl, request.postData);
}

void DownBasicInf(int32_t lngCurWork, bool& result) {
  const html::Document& doc = mc::HtmlDoc();
  const auto table = doc.GetElementsByTagName("TABLE").Item(0);
  if (!table) {
    ParsingFormat(lngCurWork, "DownBasicInf", kClassName);
    return;
  }
  korm::clsCommonMain& common = ThreadCommon();
  CaseInfo& c = ThreadCase();
  const int32_t rows = table->Rows().Length();
  // The first two rows are passed over. From there on cells are read in pairs, the label at j and
  // its value at j + 1.
  for (int32_t i = 2; i < rows; ++i) {
    const auto row = table->Rows().Item(i);
    const int32_t cells = row ? row->Cells().Length() : 0;
    for (int32_t j = 0; j < cells; j += 2) {
      // The row may have moved on past an abstract or claim.
      const auto current = table->Rows().Item(i);
      if (!current) com::Raise(com::kErrObjectNotSet, "row");
      const html::NodeList here = current->Cells();
      const std::string label = mc::TrimNone(CellText(*table, i, j));
      if (label.empty()) continue;
      if (label == "摘要:" || label == "主权项:") {
        // The text stands two rows below its label: a label in row 5 takes its text from row 7,
        // and moving i lets the outer loop go on at row 8 without reading that text as a label.
        const std::string text = mc::TrimNone(CellText(*table, i + 2, 0));
        if (label == "摘要:") {
          c.SetAbstract(text);
        } else {
          c.SetClaims(text);
        }
        i += 2;
        continue;
      }
      // A label in the last cell of its row has no value cell and gets an empty value.
      const std::string value = here.Length() > j + 1 ? mc::TrimNone(CellText(*table, i, j + 1)) : std::string();
      SetLabelled(common, c, label, value);
    }
  }
  // Has to follow the loop, which fills in the application number used here.
  SetTypeAndCountry(c, c.AppNO(), ChineseBy::kPrefixOnly);
  result = FinishBasicInf(lngCurWork);
}

void DownAbstractPic(int32_t lngCurWork, bool& result) {
  std::string address;
  // Item counts from 0, so this is the page's second object element. Its picture address is the
  // value of the child named "src"; without one the address passed on is empty.
  if (const auto object = mc::HtmlDoc().GetElementsByTagName("object").Item(1)) {
    for (const html::Node& child : object->ChildNodes()) {
      if (child.NodeType() != html::NodeKind::kElement) continue;
      if (child.GetAttribute("name").value_or("") != "src") continue;
      address = child.Value();
      break;
    }
  }
  result = mc::DownAbstractPic(address, lngCurWork, "", "GET", "", nullptr);
}

void DownLawStatus(int32_t lngCurWork, const StoredRequest& request) {
  std::string link;
  for (const html::Node& a : mc::HtmlDoc().GetElementsByTagName("A")) {
    if (a.InnerText() != "法律状态") continue;
    link = a.GetAttribute("href").value_or("");
    break;
  }
  // A page without the link has no status to fetch, so the work counts as done. A link of another
  // form, or a failed fetch, returns below without marking it.
  if (link.empty()) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  korm::clsCommonMain& common = ThreadCommon();
  std::string path;
  if (!common.RegMatch(link, "openwindow\\('(.*?)',", path)) return;
  if (!mc::GetHtmlPage(Resolved(path, request.detailUrl), "GET", "", "", true, nullptr, false)) return;

  auto& scratch = ThreadAdapterState().g_HtmlDoc;
  if (!scratch) com::Raise(com::kErrObjectNotSet, "g_HtmlDoc");
  const auto table = scratch->GetElementsByTagName("TABLE").Item(0);
  if (!table) {
    ParsingFormat(lngCurWork, "DownLawStatus", kClassName);
    return;
  }
  CaseInfo& c = ThreadCase();
  const auto trimmed = [&](int32_t row, int32_t cell) { return std::string(TrimBlanks(CellText(*table, row, cell))); };
  std::string list;
  const int32_t rows = table->Rows().Length();
  for (int32_t j = 0; j < rows; ++j) {
    if (trimmed(j, 0) != "法律状态") continue;
    // The first record found supplies the case's current status and date, and its two label cells
    // become the heading line of the list.
    if (list.empty()) {
      // Trimming comes before the cut at the first CR LF, so that a break ahead of the text does
      // not leave the status empty.
      std::string status = common.TrimChar(CellText(*table, j, 1), " \r\n");
      if (const auto br = status.find(kCrLf); br != std::string::npos) status.resize(br);
      c.SetLawStatus(status);
      c.SetLawStatusBeginDate(Date(CellText(*table, j + 1, 1)));
      list = trimmed(j, 0) + "\t" + trimmed(j + 1, 0) + std::string(kCrLf);
    }
    list += trimmed(j, 1) + "\t" + trimmed(j + 1, 1) + std::string(kCrLf);
    // Together with the loop's own step this moves on three rows: a record at row 0 is followed by
    // a look at row 3.
    j += 2;
  }
  // The stored list is cut to 1000 as text::Left counts, which can end it within a record.
  c.SetLawStatusList(text::Left(list, 1000));
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::cniprv1
