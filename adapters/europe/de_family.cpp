#include "adapters/europe/de_family.h"

#include <optional>
#include <string>

#include "adapters/europe/de_page_text.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"

namespace brivo::adapters::de {
namespace mc = modCommon;

namespace {

constexpr size_t kFamilyLength = 1000;

std::string CaseNumber(const FamilySite& site, const CaseInfo& c) {
  if (!site.registerNumber) return c.PubNO();
  const std::string& ipno = c.IPNO();
  const auto point = ipno.rfind('.');
  return point == std::string::npos ? ipno : ipno.substr(0, point);
}

bool Fetch(const std::string& url, const std::string& method, const std::string& body) {
  return mc::GetHtmlPage(url, method, body, "", true, nullptr, false);
}

}  // namespace

void DownFamily(const FamilySite& site, int32_t lngCurWork) {
  CaseInfo& c = ThreadCase();
  const std::string formPage = CaseServer(kDEPATISnetServer) + "/DepatisNet/depatisnet?action=familie";
  if (!Fetch(formPage, "GET", "")) {
    FetchFailed(lngCurWork);
    return;
  }
  const com::DictionaryRef overrides = com::Dictionary::Create();
  overrides->Add(com::Variant("f_Pn"), com::Variant(CaseNumber(site, c)));
  overrides->Add(com::Variant("hitsPerPage"), com::Variant("250"));
  const auto form = ThreadHtmlDoc().GetElementById("FormFamilie");
  if (!form) com::Raise(com::kErrObjectNotSet, "FormFamilie");
  const std::string body = modSearch::GetFormPostData(form, overrides.get());
  // The form's action may be relative to the page that holds it.
  std::string target = form->Action();
  clsBllMain::GetFullUrl(target, formPage);
  if (!Fetch(target, "POST", body)) {
    FetchFailed(lngCurWork);
    return;
  }
  const auto basket = ThreadHtmlDoc().GetElementById("FormBasket");
  if (!basket && site.basketRequired) com::Raise(com::kErrObjectNotSet, "FormBasket");
  const auto table = basket ? basket->GetElementsByTagName("TABLE").Item(0) : std::nullopt;
  if (table) {
    std::string list;
    const html::NodeList rows = table->Rows();
    for (int32_t i = 1; i < rows.Length(); ++i) {
      const std::string number = Trimmed(CellText(*rows.Item(i), 1));
      if (number == c.PubNO()) continue;
      list += number + "\r\n";
    }
    c.SetFamily(FirstCharacters(list, kFamilyLength));
  }
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::de
