#include "adapters/cn_office/sipo_law_status.h"

#include <string>
#include <string_view>

#include "adapters/cn_office/sipo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

using sipo::CellText;

// The query "application number=N%" in the office's form; the escapes are
// the GBK bytes of the label and stay as they are.
constexpr std::string_view kQueryTemplate = "textfield1=XXXXXXXX&searchword=%C9%EA%C7%EB%BA%C5%3DXXXXXXXX%25";
constexpr std::string_view kNoRecord = "没有检索到符合条件的记录";
constexpr std::string_view kDateLabel = "法律状态公告日";
constexpr std::size_t kListLength = 1000;

std::string Query(const std::string& appNO) {
  std::string body(kQueryTemplate);
  for (auto at = body.find("XXXXXXXX"); at != std::string::npos; at = body.find("XXXXXXXX", at + appNO.size()))
    body.replace(at, 8, appNO);
  return body;
}

bool IsEventTable(const html::Node& table) {
  const html::NodeList rows = table.Rows();
  if (rows.Length() <= 1) return false;
  const auto cell = rows.Item(1)->Cells().Item(0);
  return cell && cell->InnerText() == kDateLabel;
}

}  // namespace

void SipoDownLawStatus(int32_t lngCurWork) {
  AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  if (!mc::GetHtmlPage(sipo::LawStatusAddress(), "POST", Query(c.AppNO()), "", true, nullptr, false)) {
    FetchFailed(lngCurWork);
    return;
  }
  if (!s.g_Http) com::Raise(com::kErrObjectNotSet, "g_Http");
  if (s.g_Http->ResponseText().find(kNoRecord) == std::string::npos) {
    if (!s.g_HtmlDoc) com::Raise(com::kErrObjectNotSet, "g_HtmlDoc");
    const auto container = s.g_HtmlDoc->GetElementById("zhongnr1");
    if (!container) com::Raise(com::kErrObjectNotSet, "zhongnr1");
    const html::NodeList tables = container->GetElementsByTagName("TABLE");
    for (int32_t i = 0; i < tables.Length(); ++i) {
      const html::Node t = *tables.Item(i);
      if (!IsEventTable(t)) continue;
      // The list is written as it grows, so an error keeps what was read.
      if (i == 0) {
        c.SetLawStatus(Trimmed(CellText(t, 1, 3)));
        c.SetLawStatusBeginDate(mc::FormatDate(std::string_view(CellText(t, 1, 1)), 0));
        c.SetLawStatusList(Trimmed(CellText(t, 1, 2)) + "\t" + Trimmed(CellText(t, 1, 0)) + "\r\n");
      }
      c.SetLawStatusList(c.LawStatusList() + Trimmed(CellText(t, 1, 3)) + "\t" + Trimmed(CellText(t, 1, 1)) + "\r\n");
    }
    const std::string list = c.LawStatusList();
    if (text::Utf16Length(list) > kListLength) c.SetLawStatusList(text::Left(list, kListLength));
  }
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters
