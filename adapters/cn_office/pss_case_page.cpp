/*
 * Finds a case on the site and reads it. LookUpCase posts a search by number and stores the first
 * hit's keys as the case's URL; FetchAbstractPage trades those keys for an encoded parameter and
 * loads the abstract page into the shared HTML document. ReadBibliography and DownFigure then work
 * on that loaded document, so they need the base page first. The steps pass nothing to each other
 * directly: the thread's case, the last HTTP answer and the shared document carry the state.
 */
#include "adapters/cn_office/pss_case_page.h"

#include <functional>
#include <string>

#include "adapters/cn_office/pss_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/chinese_numbers.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::pss {
namespace mc = modCommon;

namespace {

// U+00AD as its two UTF-8 bytes. TrimAny takes it as one sequence, so a label never loses just
// half of it.
constexpr const char* kSoftHyphen = "\xC2\xAD";

std::string Date(const std::string& value) { return mc::FormatDate(std::string_view(value), 0); }

// How a label of the abstract page's table writes its column.
struct LabelRow {
  const char* label;
  std::function<void(CaseInfo&, const std::string&)> write;
};

const std::vector<LabelRow>& LabelRows() {
  // Rows run in the page's order, and a later row overwrites an earlier one that writes the same
  // column. The priority date is appended to what Priority holds, so number "A" then date "B"
  // gives "A", a line break and "B"; were the number row to come second, it would replace the
  // date. The postcode is likewise put before an address that has already been written.
  static const std::vector<LabelRow> rows = {
      {"申请号", [](CaseInfo& c, const std::string& v) { c.SetAppNO(v); }},
      {"申请日", [](CaseInfo& c, const std::string& v) { c.SetAppDate(Date(v)); }},
      {"公开（公告）号", [](CaseInfo& c, const std::string& v) { c.SetPubNO(v); }},
      {"公开（公告）日", [](CaseInfo& c, const std::string& v) { c.SetPubDate(Date(v)); }},
      {"外观设计珞珈诺分类号", [](CaseInfo& c, const std::string& v) { c.SetIntClass(v); }},
      {"IPC分类号", [](CaseInfo& c, const std::string& v) { c.SetIntClass(v); }},
      {"申请（专利权）人", [](CaseInfo& c, const std::string& v) { c.SetApplicant(v); }},
      {"发明人", [](CaseInfo& c, const std::string& v) { c.SetInventor(v); }},
      {"优先权号", [](CaseInfo& c, const std::string& v) { c.SetPriority(v); }},
      {"优先权日",
       [](CaseInfo& c, const std::string& v) { c.SetPriority(TrimAny(c.Priority() + "\r\n" + v, {"\r", "\n"})); }},
      {"ECLA分类号", [](CaseInfo& c, const std::string& v) { c.SetNatClass(v); }},
      {"UC分类号", [](CaseInfo& c, const std::string& v) { c.SetNatClass(v); }},
      {"FT分类号", [](CaseInfo& c, const std::string& v) { c.SetNatClass(v); }},
      {"FI分类号", [](CaseInfo& c, const std::string& v) { c.SetNatClass(v); }},
      {"申请人地址", [](CaseInfo& c, const std::string& v) { c.SetApplicantAddress(v); }},
      {"申请人邮编", [](CaseInfo& c, const std::string& v) { c.SetApplicantAddress(v + " " + c.ApplicantAddress()); }},
      {"申请（专利权）人所在国（省）", [](CaseInfo& c, const std::string& v) { c.SetCityCode(v); }},
      {"PCT进入国家阶段日期", [](CaseInfo& c, const std::string& v) { c.SetEnterCountryDate(Date(v)); }},
      {"PCT国际申请日期", [](CaseInfo& c, const std::string& v) { c.SetIntAppDate(Date(v)); }},
      {"PCT国际申请公开日期", [](CaseInfo& c, const std::string& v) { c.SetIntPubDate(Date(v)); }},
  };
  return rows;
}

html::Node Cell(const html::Node& row, int32_t index) {
  const auto cell = row.Cells().Item(index);
  // A known label without a value cell ends the whole read with an error instead of writing an
  // empty column.
  if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
  return *cell;
}

bool Post(std::string_view path, const std::string& body) {
  return mc::GetHtmlPage(Address(path), "POST", body, "", false, nullptr, false);
}

// The table search's body for the case's number (by its IPNO type digit);
// empty when that number is empty.
std::string SearchBody(const CaseInfo& c) {
  // Any IPNO other than the publication digit, the empty one included, searches by application
  // number.
  const bool byPublication = c.IPNO() == std::to_string(ToInt(IPNOTypeEnum::IntPubNO));
  const std::string number = byPublication ? c.PubNO() : c.AppNO();
  if (number.empty()) return {};
  // The site takes the search expression as plain text.
  return std::string("searchCondition.searchExp=") + (byPublication ? "公开（公告）号" : "申请号") + "=(" + number +
         "+) AND 语种=(CN)&searchCondition.dbId=VDB&searchCondition.searchType=china"
         "&searchCondition.power=false&wee.bizlog.modulelevel=0200201";
}

}  // namespace

std::string CaseAsk(const CaseInfo& c) {
  // One UTF-16 unit at most means that IPNO is empty or a type digit. A longer IPNO goes straight
  // to the URL, as does a case whose number is empty.
  if (text::Utf16Length(c.IPNO()) <= 1) {
    if (std::string body = SearchBody(c); !body.empty()) return body;
  }
  return c.URL();
}

bool LookUpCase() {
  CaseInfo& c = ThreadCase();
  const std::string body = SearchBody(c);
  if (body.empty()) return false;
  if (!Post("/sipopublicsearch/search/executeTableSearch-executeTableSearch.shtml", body)) return false;
  auto& answer = ThreadAdapterState().g_HtmlDoc;
  if (!answer) com::Raise(com::kErrObjectNotSet, "g_HtmlDoc");
  answer->Write(AnswerText());
  // No hidden input means no hit; the case's URL is left as it was.
  if (answer->GetElementsByName("nrdAnHidden").Length() == 0) return false;
  // The first hit's keys; its numbers are not compared with the searched one.
  auto keys = com::Dictionary::Create();
  for (const SiteKey& key : kSiteKeys) {
    const auto input = answer->GetElementsByName(key.input).Item(0);
    // An input the page lacks adds no key, and KeyOf later reads that key as empty.
    if (input) keys->Add(com::Variant(key.key), com::Variant(input->Value()));
  }
  c.SetURL(KeysText(*keys));
  return true;
}

bool FetchAbstractPage() {
  // A case whose number found no keys has none to ask with.
  if (ThreadCase().URL().empty()) return false;
  const com::DictionaryRef keys = CaseKeys();
  const std::string id = KeyOf(*keys, "id");
  // The pairs are joined by "@==@", and id serves as both cid and sid: nrdAn "A" with id "B"
  // starts "nrdAn=A@==@cid=B@==@sid=B". The whole string is then URL-encoded, because it travels
  // as the single form value "params".
  const std::string params = "nrdAn=" + KeyOf(*keys, "nrdAn") + "@==@cid=" + id + "@==@sid=" + id +
                             "@==@wee.bizlog.modulelevel=0201101";
  if (!Post("/sipopublicsearch/portal/paramRewriter-paramEncode.shtml", "params=" + FireOnceTimers::URLEncode(params)))
    return false;
  const auto answer = std::dynamic_pointer_cast<com::Dictionary>(modJSON::ParseJSON(AnswerText()));
  // The cast gives null when the answer is valid JSON but not an object, so both conditions are
  // needed before the lookup.
  if (!modJSON::GetParseErrors().empty() || !answer) return false;
  // An answer without params names no page of this case: no base page.
  const com::Variant* encoded = answer->Find(com::Variant("params"));
  if (!encoded) return false;
  const std::string url =
      Address("/sipopublicsearch/search/showAbstractInfo-viewAbstractInfo.shtml?" + encoded->ToString());
  if (!mc::GetHtmlPage(url, "GET", "", "", false, nullptr, false)) return false;
  mc::HtmlDoc().Write(AnswerText(), url);
  return true;
}

void ReadBibliography(int32_t lngCurWork, bool& result) {
  const html::Document& page = mc::HtmlDoc();
  CaseInfo& c = ThreadCase();
  korm::clsCommonMain& common = ThreadCommon();
  if (const auto title = page.GetElementById("patentTitle")) {
    std::string name;
    // Keeps what follows the first "--" of the title: "X -- Lamp" gives "Lamp". A title without
    // "--" leaves the case's name unchanged.
    if (common.RegMatch(title->InnerText(), "--(.*)", name)) c.SetName(TrimAny(name, {" ", "\r", "\n"}));
  }
  const auto items = page.GetElementById("abstractItemList");
  // A page without the item list raises an error, while a list without a table is reported as a
  // parsing failure and leaves result as the caller set it.
  if (!items) com::Raise(com::kErrObjectNotSet, "abstractItemList");
  const auto table = items->GetElementsByTagName("TABLE").Item(0);
  if (!table) {
    ParsingFormat(lngCurWork, "DownBasicInf", kClassName);
    return;
  }
  for (const html::Node& row : table->Rows()) {
    const std::string label = TrimAny(Cell(row, 0).InnerText(), {" ", kSoftHyphen});
    for (const LabelRow& known : LabelRows()) {
      // The whole trimmed label must match. Rows with other labels are passed over without reading
      // their second cell, so they may have only one.
      if (label != known.label) continue;
      // "无" alone is the site's "none"; a name may begin or end with it.
      std::string value = TrimAny(Cell(row, 1).InnerText(), {" ", ";"});
      if (value == "无") value.clear();
      known.write(c, value);
      break;
    }
  }
  if (const auto abstract = page.GetElementById("transABS0"))
    c.SetAbstract(TrimAny(abstract->InnerText(), {" ", "\r", "\n"}));
  // Has to follow the row loop, which fills the AppNO used here.
  SetTypeAndCountry(c, c.AppNO(), ChineseBy::kPrefixOnly);
  result = FinishBasicInf(lngCurWork);
}

void DownFigure(int32_t lngCurWork, bool& result) {
  const html::Document& page = mc::HtmlDoc();
  // Stays empty when the page has no figure form or the answer names no figure; DownAbstractPic is
  // still called then, with the empty address.
  std::string url;
  if (page.GetElementById("figureForm")) {
    const std::string rid = page.GetScriptGlobal("figureRid").Text();
    const std::string body = "&figureUrl=" + rid + "&rids[0]=" + rid + "&wee.bizlog.modulelevel=0201203";
    // A refused request leaves the picture undone.
    if (!Post("/sipopublicsearch/search/retrieveUrls.shtml", body)) return;
    const auto answer = std::dynamic_pointer_cast<com::Dictionary>(modJSON::ParseJSON(AnswerText()));
    const com::Variant* urls = answer && modJSON::GetParseErrors().empty() ? answer->Find(com::Variant("figureUrls"))
                                                                           : nullptr;
    // Anything but a list under "figureUrls" ends up as null here and so leaves the address empty.
    const auto list = urls && urls->IsObject() ? std::dynamic_pointer_cast<com::Collection>(urls->ToObject()) : nullptr;
    if (list && list->Count() > 0) {
      // The collection counts from 1, unlike the HTML node lists, whose first item is 0.
      const std::string first = list->Item(1).ToString();
      // The site's path lacks the application's root, so "/a.png" becomes
      // "/sipopublicsearch/a.png" before the server is put in front.
      if (!first.empty()) url = Address("/sipopublicsearch" + first);
    }
  }
  result = mc::DownAbstractPic(url, lngCurWork, ".png", "GET", "", nullptr);
}

}  // namespace brivo::adapters::pss
