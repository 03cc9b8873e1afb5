#include "adapters/cn_office/cprs_status_family.h"

#include <string>

#include "adapters/cn_office/cprs_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "platform/com/collection.h"
#include "platform/text/utf16.h"
#include "adapters/frame/required_node.h"

namespace brivo::adapters::cprs {
namespace mc = modCommon;

namespace {

constexpr size_t kLawStatusListLength = 1000;

// Cells first, first + 2 and first + 4 of the row, joined by tabs, as written.
std::string EveryOtherCell(const html::NodeList& cells, int32_t first) {
  std::string line;
  for (int32_t k = first; k < 6; k += 2) {
    if (k != first) line += "\t";
    line += Need(cells.Item(k), "cell").InnerText();
  }
  return line;
}

// The case's family, one member per line; unchanged when the reply has no
// member list.
void ReadFamily(CaseInfo& c) {
  const com::ObjectRef parsed = modJSON::ParseJSON(ThreadAdapterState().g_Http->ResponseText());
  const std::string errors = modJSON::GetParseErrors();
  const auto answer = std::dynamic_pointer_cast<com::Dictionary>(parsed);
  if (!errors.empty() || !answer) {
    runtime::Log(ThreadCommon().GetErrString1(errors, "DownPatentFamily", kClass));
    return;
  }
  const com::Variant* d = answer->Find(com::Variant("d"));
  if (d == nullptr || d->IsNull()) return;
  const auto members = std::dynamic_pointer_cast<com::Collection>(d->ToObject());
  if (!members) com::Raise(com::kErrNoSuchMember, "DownPatentFamily");
  c.SetFamily("");
  for (const com::Variant& member : *members) {
    const auto fields = std::dynamic_pointer_cast<com::Dictionary>(member.ToObject());
    if (!fields) com::Raise(com::kErrNoSuchMember, "DownPatentFamily");
    const com::Variant* an = fields->Find(com::Variant("AN"));
    const std::string number = an ? an->ToString() : std::string();
    c.SetFamily(c.Family().empty() ? number : c.Family() + "\r\n" + number);
  }
}

}  // namespace

void DownLawStatus(int32_t lngCurWork) {
  CaseInfo& c = ThreadCase();
  const std::string key = CaseKey(c.URL());
  if (key.empty()) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  if (!mc::GetHtmlPage(PageFolder() + "../Comm/LegalStatus.aspx?idx=" + key + Language(c), "GET", "", "", true,
                       nullptr, false))
    return;
  c.SetLawStatusList("");
  const html::NodeList tables = ThreadHtmlDoc().GetElementsByTagName("TABLE");
  for (int32_t i = 0; i < tables.Length(); ++i) {
    const html::NodeList rows = tables.Item(i)->Rows();
    if (rows.Length() > 0) {
      const html::NodeList cells = rows.Item(0)->Cells();
      if (c.LawStatusList().empty()) c.SetLawStatusList(EveryOtherCell(cells, 0));
      c.SetLawStatusList(c.LawStatusList() + "\r\n" + EveryOtherCell(cells, 1));
    }
    if (i + 1 == tables.Length()) {
      const html::NodeList cells = Need(rows.Item(0), "row").Cells();
      c.SetLawStatus(Need(cells.Item(5), "cell").InnerText());
      c.SetLawStatusBeginDate(mc::FormatDate(std::string_view(Need(cells.Item(3), "cell").InnerText()), 0));
    }
  }
  c.SetLawStatusList(text::Left(c.LawStatusList(), kLawStatusListLength));
  mc::SetWorkDone(lngCurWork);
}

void DownPatentFamily(int32_t lngCurWork) {
  const AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  const std::string key = CaseKey(c.URL());
  if (!key.empty()) {
    if (!mc::GetHtmlPage(PageFolder() + "../CN/TongZhu.aspx?AppNo=" + key + Language(c), "GET", "", "", true,
                         nullptr, false)) {
      FetchFailedAs(lngCurWork, s.Err_GetHtmlPageSend);
      return;
    }
    const std::string size = Need(ThreadHtmlDoc().GetElementById("hfNm"), "hfNm").Value();
    const std::string searchNo = Need(ThreadHtmlDoc().GetElementById("hf"), "hf").Value();
    if (!size.empty() && !searchNo.empty()) {
      const std::string body = "{'PageSize':'" + size + "', 'PageNumber':'1','_strSearchNo':'" + searchNo + "'}";
      const com::DictionaryRef headers = JsonHeaders();
      if (!mc::GetHtmlPage(SearchFolder() + "DOCDB/getDetail.aspx/GetFeeds", "POST", body, "", false, headers.get(),
                           false)) {
        FetchFailedAs(lngCurWork, s.Err_GetHtmlPageSend);
        return;
      }
      ReadFamily(c);
    }
  }
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::cprs
