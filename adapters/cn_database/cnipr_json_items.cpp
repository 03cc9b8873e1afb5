/*
 * Fills the case's legal status, family and citations from JSON replies. Each entry point builds a
 * relative address with the application number and a fresh rd value, and Fetch completes, requests
 * and parses it. The small readers then walk the reply tree, and the result is written to the
 * thread's case before the work bit is marked done. After a failed fetch the entry points return
 * without marking the bit, since Fetch has already recorded the failure. A reply of unexpected
 * shape raises a ComError that is not caught here.
 */
#include "adapters/cn_database/cnipr_json_items.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "adapters/cn_database/cnipr_record_page.h"
#include "adapters/cn_database/cnipr_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "platform/com/collection.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::cnipr {
namespace mc = modCommon;

namespace {

constexpr std::size_t kLawStatusListLength = 1000;

// The service's reply as an object or array; none after a failed fetch or
// an unreadable reply, each recorded under the bit.
com::ObjectRef Fetch(int32_t lngCurWork, std::string url, std::string_view member, const com::Dictionary* headers) {
  clsBllMain::GetFullUrl(url, ThreadSite().PageURL());
  if (!mc::GetHtmlPage(url, "GET", "", "", false, headers, false)) {
    FetchFailed(lngCurWork);
    return nullptr;
  }
  const com::ObjectRef root = modJSON::ParseJSON(ThreadAdapterState().g_Http->ResponseText());
  // The parser keeps its errors outside the returned object, so they must be read right after the
  // parse and before another one runs.
  if (!modJSON::GetParseErrors().empty() || !root) {
    ParsingFormat(lngCurWork, member, kClassName);
    return nullptr;
  }
  return root;
}

// The returned reference does not keep the object alive. The caller must hold the root, or the
// list that contains the entry, for as long as it uses the dictionary.
const com::Dictionary& ObjectOf(const com::ObjectRef& object, std::string_view what) {
  const auto dictionary = std::dynamic_pointer_cast<com::Dictionary>(object);
  if (!dictionary) com::Raise(com::kErrNoSuchMember, std::string(what));
  return *dictionary;
}

const com::Dictionary& ObjectOf(const com::Variant& value, std::string_view what) {
  if (!value.IsObject()) com::Raise(com::kErrObjectNotSet, std::string(what));
  return ObjectOf(value.ToObject(), what);
}

// The array under key; none when the key is absent or null.
std::shared_ptr<com::Collection> ListOf(const com::Dictionary& object, std::string_view key) {
  const com::Variant* value = object.Find(com::Variant(key));
  if (!value || value->IsNull() || value->IsEmpty()) return nullptr;
  const auto list = std::dynamic_pointer_cast<com::Collection>(value->ToObject());
  if (!list) com::Raise(com::kErrTypeMismatch, std::string(key));
  return list;
}

// An absent key reads as empty text, so a row keeps its columns when the service leaves a field
// out.
std::string Text(const com::Dictionary& entry, std::string_view key) {
  const com::Variant* value = entry.Find(com::Variant(key));
  return value ? value->ToString() : std::string();
}

// The list must not be null. Items count from 1, and the line break goes between entries only: two
// entries give "a\r\nb", with none at the end.
std::string Joined(const std::shared_ptr<com::Collection>& list,
                   const std::function<std::string(const com::Dictionary&)>& line) {
  std::string text;
  for (int32_t i = 1; i <= list->Count(); ++i) {
    if (i > 1) text += "\r\n";
    text += line(ObjectOf(list->Item(i), "entry"));
  }
  return text;
}

// The title must end with the open bracket, because the count and the closing brackets are added
// here. Two entries turn "【 审查员引证专利文献（" into "【 审查员引证专利文献（2）】", followed by the column heads and
// two rows.
std::string PatentBlock(const std::shared_ptr<com::Collection>& list, std::string_view title) {
  return std::string(title) + std::to_string(list->Count()) + "）】\r\n" +
         "被引证文献原始数据\t被引证文献公布号\t被引证文献公布日\r\n" + Joined(list, [](const com::Dictionary& e) {
           return Text(e, "citedPatent") + "\t" + Text(e, "citedPubNumber") + "\t" + Text(e, "citedPubDate");
         });
}

bool Present(const std::shared_ptr<com::Collection>& list) { return list && list->Count() > 0; }

}  // namespace

void DownLawStatus(int32_t lngCurWork, const com::Dictionary* headers) {
  // For this record kind the item counts as done without a request, and the status fields stay as
  // they were.
  if (RecordKind() == kPatentNumber) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  const std::string url = "/search!doLegalSearchByAn.action?method=viewLegalStatus&strAn=" + ThreadCase().AppNO() +
                          "&rd=" + FreshRd();
  const com::ObjectRef root = Fetch(lngCurWork, url, "DownLawStatus", headers);
  if (!root) return;
  CaseInfo& c = ThreadCase();
  std::string table;
  if (const auto list = ListOf(ObjectOf(root, "listLegalInfo"), "listLegalInfo")) {
    for (int32_t i = 1; i <= list->Count(); ++i) {
      const com::Dictionary& entry = ObjectOf(list->Item(i), "entry");
      // The first entry alone supplies the case's status and its date. The column heads are also
      // added here, so an empty list leaves the table empty instead of a heading without rows.
      if (i == 1) {
        c.SetLawStatus(mc::TrimNone(Text(entry, "strLegalStatus")));
        c.SetLawStatusBeginDate(mc::FormatDate(std::string_view(Text(entry, "strLegalStatusDay")), 0));
        table = "法律状态公告日\t法律状态\t法律状态信息\r\n";
      }
      // A line feed inside the text would split one entry over two rows of the table, so it
      // becomes a space.
      std::string info = Text(entry, "strStatusInfo");
      for (char& ch : info)
        if (ch == '\n') ch = ' ';
      table += Text(entry, "strLegalStatusDay") + "\t" + mc::TrimNone(Text(entry, "strLegalStatus")) + "\t" + info +
               "\r\n";
    }
  }
  // The limit covers the heading and the rows together, so a long history may be cut in the middle
  // of a row. The status and date set above are not affected.
  c.SetLawStatusList(text::Left(table, kLawStatusListLength));
  mc::SetWorkDone(lngCurWork);
}

void DownPatentFamily(int32_t lngCurWork, const com::Dictionary* headers) {
  const std::string url = "/wordtips!familyPatent.action?rd=" + FreshRd() + "&an=" + ThreadCase().AppNO();
  const com::ObjectRef root = Fetch(lngCurWork, url, "DownPatentFamily", headers);
  if (!root) return;
  std::string family;
  if (const auto list = ListOf(ObjectOf(root, "patentList"), "patentList")) {
    for (const com::Variant& entry : *list) {
      // An empty entry leaves no empty line.
      const std::string number = entry.ToString();
      if (number.empty()) continue;
      if (!family.empty()) family += "\r\n";
      family += number;
    }
  }
  // Set even when the list is absent or empty, which clears an earlier family value.
  ThreadCase().SetFamily(family);
  mc::SetWorkDone(lngCurWork);
}

void DownDownPatentCiting(int32_t lngCurWork, const com::Dictionary* headers) {
  if (RecordKind() != kRegular) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  const std::string url = "/reference!getCnReference.action?rd=" + FreshRd() + "&patnum=" + ThreadCase().AppNO();
  const com::ObjectRef root = Fetch(lngCurWork, url, "DownDownPatentCiting", headers);
  if (!root) return;
  const com::Variant* dtoValue = ObjectOf(root, "dto").Find(com::Variant("dto"));
  if (!dtoValue) com::Raise(com::kErrObjectNotSet, "dto");
  const com::Dictionary& dto = ObjectOf(*dtoValue, "dto");
  // Any other return code finishes the item and leaves both citation fields untouched. With code
  // "1", missing or empty lists write empty text instead.
  if (Text(dto, "returncode") != "1") {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  CaseInfo& c = ThreadCase();
  std::string other;
  // Citations outside the patent literature have no number or date columns, so each line is just
  // the cited text, and they go to a field of their own.
  if (const auto list = ListOf(dto, "scyyzfzlList"); Present(list)) {
    other = "【 审查员引证非专利文献（" + std::to_string(list->Count()) + "）】\r\n" +
            Joined(list, [](const com::Dictionary& e) { return Text(e, "citedPatent"); });
  }
  c.SetOthCited(other);
  std::string cited;
  if (const auto list = ListOf(dto, "scyyzzlList"); Present(list)) cited = PatentBlock(list, "【 审查员引证专利文献（");
  // The examiner's patents come first and the applicant's second. The extra line break is added
  // only when the first block exists, so a lone second block does not start with an empty line.
  if (const auto list = ListOf(dto, "sqryzzlList"); Present(list)) {
    if (!cited.empty()) cited += "\r\n";
    cited += PatentBlock(list, "【 申请人引证专利文献（");
  }
  c.SetCited(cited);
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::cnipr
