/*
 * Fills the current thread's case from the site's replies. Basic data, picture and family start
 * from the search reply the caller already holds, while claims, legal events, family and citations
 * send requests of their own. DownBasicInf should run first, as the type, country and publication
 * number it stores steer the picture and family functions. Legal events, family and citations mark
 * the item done even when the reply has no list.
 */
#include "adapters/cn_database/innojoy_case_data.h"

#include <cctype>
#include <string>

#include "adapters/cn_database/innojoy_actions.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/thumbnail.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"
#include "platform/com/collection.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::innojoy {
namespace mc = modCommon;

namespace {

constexpr std::size_t kListLength = 1000;

std::string Cut(const std::string& text) {
  // The limit counts UTF-16 units, not bytes, so a character such as 法 counts once. A longer text
  // is cut by length alone, even in the middle of a row.
  return text::Utf16Length(text) > kListLength ? text::Left(text, kListLength) : text;
}

bool AllDigits(std::string_view text) {
  const std::string_view t = TrimBlanks(text);
  // Blank text is no number: without this line the loop would pass it as all digits.
  if (t.empty()) return false;
  for (char ch : t)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

// The object under key of a reply's "Option"; none when "Option" is null or
// text, or has no such key.
std::shared_ptr<com::Collection> OptionList(const com::Dictionary& reply, std::string_view key) {
  const com::Variant* option = reply.Find(com::Variant("Option"));
  if (!option || !option->IsObject()) return nullptr;
  const auto dic = std::dynamic_pointer_cast<com::Dictionary>(option->ToObject());
  if (!dic) return nullptr;
  const com::Variant* list = dic->Find(com::Variant(std::string(key)));
  if (!list) return nullptr;
  auto collection = std::dynamic_pointer_cast<com::Collection>(list->ToObject());
  if (!collection) com::Raise(com::kErrTypeMismatch, std::string(kClassName), std::string(key) + " is no list");
  return collection;
}

// An action's reply, or none after a failed fetch or an unreadable reply,
// each recorded as a parsing failure; the latter still marks the item done.
com::DictionaryRef ActionReply(bool fetched, int32_t lngCurWork, std::string_view member) {
  if (!fetched) {
    ParsingFormat(lngCurWork, member, kClassName);
    return nullptr;
  }
  com::DictionaryRef reply = ReadReply();
  if (!reply) {
    ParsingFormat(lngCurWork, member, kClassName);
    mc::SetWorkDone(lngCurWork);
  }
  return reply;
}

// "IAN": date and number separated by ";", in either order.
void ReadInternationalApplication(CaseInfo& c, const std::string& ian) {
  // The whole text is stored first, so a value without a semicolon still ends up in the number
  // column. "20100104;PCT/CN2010/000001" has digits in front and is read as date, then number;
  // with the halves swapped the other branch reads it.
  c.SetIntAppNO(ian);
  std::string p1, p2;
  if (!ThreadCommon().RegMatch(ian, "(.*?);(.*)", p1, p2)) return;
  if (AllDigits(p1)) {
    c.SetIntAppDate(mc::FormatDate(p1, 0));
    c.SetIntAppNO(mc::TrimNone(p2));
  } else {
    c.SetIntAppNO(mc::TrimNone(p1));
    c.SetIntAppDate(mc::FormatDate(p2, 0));
  }
}

// "IPN": date, number and language, or number, language and date.
void ReadInternationalPublication(CaseInfo& c, const std::string& ipn) {
  // Two semicolons are needed for the split; with fewer, the whole text stays as the number.
  // "20100715;WO2010/000001;zh" takes the first branch, "WO2010/000001;zh;20100715" the second.
  c.SetIntPubNO(ipn);
  std::string p1, p2, p3;
  if (!ThreadCommon().RegMatch(ipn, "(.*?);(.*?);(.*)", p1, p2, p3)) return;
  if (AllDigits(p1)) {
    c.SetIntPubDate(mc::FormatDate(p1, 0));
    c.SetIntPubNO(p2);
    c.SetIntPubLan(p3);
  } else {
    c.SetIntPubNO(p1);
    c.SetIntPubLan(p2);
    c.SetIntPubDate(mc::FormatDate(p3, 0));
  }
}

// The claims from the case's full-text reply; a failed fetch or reply leaves them.
void DownClaims(const com::Dictionary* headers) {
  if (!SendAction(FullTextBody(ReadCaseKeys()), headers)) return;
  const com::DictionaryRef reply = ReadReply();
  if (!reply) return;
  ThreadCase().SetClaims(GetJsonField(FirstRecord(reply.get()).get(), "CLM", 0));
}

std::string Replaced(std::string text, char from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched
  // character cannot loop forever.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, 1, to);
  return text;
}

}  // namespace

void DownBasicInf(int32_t lngCurWork, const com::Dictionary* searchReply, const com::Dictionary* headers,
                  bool& result) {
  const com::DictionaryRef record = FirstRecord(searchReply);
  const com::Dictionary* r = record.get();
  CaseInfo& c = ThreadCase();
  c.SetName(GetJsonField(r, "TI", 0));
  c.SetAppNO(GetJsonField(r, "AN", 0));
  c.SetAppDate(GetJsonField(r, "AD", 1));
  c.SetPubNO(GetJsonField(r, "PNM", 0));
  c.SetPubDate(GetJsonField(r, "PD", 1));
  c.SetApplicant(GetJsonField(r, "PA", 0));
  c.SetApplicantAddress(GetJsonField(r, "AR", 0));
  c.SetInventor(GetJsonField(r, "INN", 0));
  c.SetNatClass(GetJsonField(r, "PIC", 0));
  c.SetCityCode(GetJsonField(r, "CO", 0));
  c.SetIntClass(GetJsonField(r, "SIC", 0));
  c.SetPriority(GetJsonField(r, "PR", 0));
  ReadInternationalApplication(c, GetJsonField(r, "IAN", 0));
  ReadInternationalPublication(c, GetJsonField(r, "IPN", 0));
  c.SetEnterCountryDate(GetJsonField(r, "DEN", 1));
  c.SetAgency(GetJsonField(r, "AGC", 0));
  c.SetAgent(GetJsonField(r, "AGT", 0));
  c.SetParentApp(GetJsonField(r, "DAN", 0));
  c.SetRegDate(GetJsonField(r, "LD", 1));
  c.SetAbstract(GetJsonField(r, "ABST", 0));
  DownClaims(headers);
  // Needs the application number stored above, from which type and country follow; DownAbstractPic
  // and DownPatentFamily branch on those.
  SetTypeAndCountry(c, c.AppNO());
  result = FinishBasicInf(lngCurWork);
}

void DownAbstractPic(int32_t lngCurWork, const com::Dictionary* searchReply, bool& result) {
  // Declared first, so it is destroyed last, after the picture call and on an exception as well.
  const ThumbnailOnExit thumbnail;

  const com::DictionaryRef record = FirstRecord(searchReply);
  std::string address;
  std::string extension;
  if (ThreadCase().CountryCode() == "CN") {
    address = GetJsonField(record.get(), "MP", 0);
    extension = ".jpg";
  } else {
    // Pictures of other countries' cases are addressed by the record's DN, PD and KC fields; PD
    // goes in as the record has it, without the date conversion.
    address = CaseServer(kImageServer) + "/books/GetAbstImage.aspx?docno=" + GetJsonField(record.get(), "DN", 0) +
              "&pd=" + GetJsonField(record.get(), "PD", 0) + "&kc=" + GetJsonField(record.get(), "KC", 0);
    extension = ".png";
  }
  // A picture that could not be fetched stays a failed item ("3").
  result = mc::DownAbstractPic(address, lngCurWork, extension, "GET", "", nullptr);
}

void DownLawStatus(int32_t lngCurWork, const com::Dictionary* headers) {
  const com::DictionaryRef reply =
      ActionReply(SendAction(LegalBody(ReadCaseKeys()), headers), lngCurWork, "DownLawStatus");
  if (!reply) return;
  if (const auto events = OptionList(*reply, "LegalList")) {
    CaseInfo& c = ThreadCase();
    std::string table;
    // The collection counts from 1. The first event supplies the case's status and its date and
    // opens the table with the header row, so both columns depend on the order in which the site
    // lists the events.
    for (int32_t k = 1; k <= events->Count(); ++k) {
      const auto event = std::dynamic_pointer_cast<com::Dictionary>(events->Item(k).ToObject());
      const std::string status = mc::TrimNone(GetJsonField(event.get(), "LS", 0));
      const std::string date = GetJsonField(event.get(), "DT", 0);
      if (k == 1) {
        c.SetLawStatus(status);
        c.SetLawStatusBeginDate(mc::FormatDate(date, 0));
        table = "法律状态公告日\t法律状态\t法律状态信息\r\n";
      }
      // The table keeps the date as sent, while the begin date above is formatted. Line feeds in
      // INFO become blanks, as a line break ends a row here.
      table += date + "\t" + status + "\t" + Replaced(GetJsonField(event.get(), "INFO", 0), '\n', " ") + "\r\n";
    }
    // An empty event list stores an empty table, while a reply without LegalList leaves the column
    // as it was.
    c.SetLawStatusList(Cut(table));
  }
  mc::SetWorkDone(lngCurWork);
}

void DownPatentFamily(int32_t lngCurWork, const com::Dictionary* searchReply, const com::Dictionary* headers) {
  CaseInfo& c = ThreadCase();
  std::string pnm = GetJsonField(FirstRecord(searchReply).get(), "PNM", 0);
  // A design, or a case without a publication number, is finished without a request.
  if (com::Variant(c.CaseTypeID()).ToInt32() == static_cast<int32_t>(CaseTypeIDEnum::Design) || pnm.empty()) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  const CaseKeys keys = ReadCaseKeys();
  // A Chinese number that ends in two digits has no kind letter yet, and the database code
  // supplies it: "CN101234567" from fmzl is asked for as "CN101234567A". Two characters are tested
  // because a kind code may itself end in a digit: "CN101234567B2" stays as it is.
  if (pnm.size() >= 2 && AllDigits(pnm.substr(pnm.size() - 2)) && c.CountryCode() == "CN")
    pnm += keys.db == "fmsq" ? "C" : keys.db == "fmzl" ? "A" : "U";
  const com::DictionaryRef reply = ActionReply(SendAction(FamilyBody(pnm), headers), lngCurWork, "DownPatentFamily");
  if (!reply) return;
  const com::Variant* option = reply->Find(com::Variant("Option"));
  if (option && !option->IsNull()) {
    const auto optionDic = std::dynamic_pointer_cast<com::Dictionary>(option->ToObject());
    if (!optionDic) com::Raise(com::kErrTypeMismatch, std::string(kClassName), "Option is no object");
    if (const auto members = OptionList(*reply, "PatentList")) {
      std::string table;
      if (members->Count() > 0) table = "申请号\t公开号\r\n";
      for (int32_t k = 1; k <= members->Count(); ++k) {
        const com::Variant& entry = members->Item(k);
        if (entry.IsNull()) continue;
        const auto member = std::dynamic_pointer_cast<com::Dictionary>(entry.ToObject());
        const std::string number = GetJsonField(member.get(), "PNM", 0);
        // The case's own publication is left out of its family list; it is compared with the
        // case's stored number, not with the pnm extended above.
        if (text::EqualsIgnoreCase(number, c.PubNO())) continue;
        table += GetJsonField(member.get(), "AN", 0) + "\t" + number + "\r\n";
      }
      c.SetFamily(Cut(table));
    }
  }
  mc::SetWorkDone(lngCurWork);
}

void DownDownPatentCiting(int32_t lngCurWork, const com::Dictionary* headers) {
  // This action goes as a GET with the JSON in the address, so it does not use SendAction, but its
  // reply is read the same way.
  const std::string address = ServerRoot() + "client/CrossDomain.aspx?&postData=" + RelationBody(ReadCaseKeys());
  const com::DictionaryRef reply = ActionReply(mc::GetHtmlPage(address, "GET", "", "", false, headers, false),
                                               lngCurWork, "DownDownPatentCiting");
  if (!reply) return;
  const com::Variant* option = reply->Find(com::Variant("Option"));
  if (option && !option->IsNull()) {
    const auto optionDic = std::dynamic_pointer_cast<com::Dictionary>(option->ToObject());
    if (!optionDic) com::Raise(com::kErrTypeMismatch, std::string(kClassName), "Option is no object");
    const com::Variant* layerValue = optionDic->Find(com::Variant("Layer"));
    const int32_t layer = layerValue ? layerValue->ToInt32() : 0;
    const auto entries = OptionList(*reply, "REF");
    if (layer > 0 && entries) {
      std::string list;
      for (const com::Variant& entry : *entries) {
        const auto ref = std::dynamic_pointer_cast<com::Dictionary>(entry.ToObject());
        if (!ref) com::Raise(com::kErrObjectNotSet, std::string(kClassName), "A REF entry is no object");
        const com::Variant* own = ref->Find(com::Variant("Layer"));
        // Only entries on the layer that Option names are kept: with Layer 2, entries on layers 1,
        // 2 and 2 give two lines. An entry without a Layer of its own is skipped.
        if (own && own->ToInt32() == layer) list += GetJsonField(ref.get(), "DN", 0) + "\r\n";
      }
      ThreadCase().SetCited(Cut(list));
    }
  }
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::innojoy
