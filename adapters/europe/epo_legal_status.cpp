/*
 * Fetches the case's INPADOC legal events and stores their list, the latest-placed event's date
 * and its status. DownLawStatus opens the menu's page, sends that page's key number to the
 * remote-script servlet, and gives the returned rows to ReadLegalEvents, which builds them into
 * the page as a table to read them by row and cell. A case without the menu link, or with an empty
 * reply, is done with its columns unchanged.
 */
#include "adapters/europe/epo_legal_status.h"

#include "adapters/europe/epo_remote_script.h"
#include "adapters/europe/epo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::epo {
namespace mc = modCommon;

namespace {

constexpr std::size_t kLawStatusListLength = 1000;
constexpr std::size_t kLawStatusLength = 100;

// Length is counted in UTF-16 units, not bytes, so "ü" counts as one.
std::string Cut(const std::string& text, std::size_t units) {
  return text::Utf16Length(text) > units ? text::Left(text, units) : text;
}

}  // namespace

void ReadLegalEvents(html::Document& legalPage, const std::string& rows, CaseInfo& c) {
  html::Node holder = Need(legalPage.GetElementById("loadingDiv"), "loadingDiv");
  // The rows arrive escaped and must be unescaped before they are parsed as HTML. This replaces
  // whatever the holder contained.
  holder.SetInnerHTML(R"(<table class="tableType3" id = "tabLawStatus"><tbody>)" + Unescaped(rows) +
                      "</tbody></table>");
  const html::Node table = Need(holder.GetElementsByTagName("TABLE").Item(0), "TABLE");
  const html::NodeList tableRows = table.Rows();
  if (tableRows.Length() <= 3) return;
  c.SetLawStatusList(Cut(Trimmed(table.InnerText()), kLawStatusListLength));
  // Walking up from the bottom makes the last "Event date :" row win; row 0 is not looked at.
  for (int32_t index = tableRows.Length() - 1; index >= 1; --index) {
    const html::NodeList cells = tableRows.Item(index)->Cells();
    if (cells.Length() <= 2 || Trimmed(cells.Item(1)->InnerText()) != "Event date :") continue;
    c.SetLawStatusBeginDate(mc::FormatDate(cells.Item(2)->InnerText(), 0));
    // The status stands two rows below the date: for a date in row 7 it is cell 2 of row 9, which
    // must exist.
    const html::Node statusRow = Need(tableRows.Item(index + 2), "row " + std::to_string(index + 2));
    c.SetLawStatus(Cut(Trimmed(Need(statusRow.Cells().Item(2), "cell 2").InnerText()), kLawStatusLength));
    return;
  }
}

void DownLawStatus(int32_t lngCurWork) {
  const std::string page = CaseMenuLink("INPADOC legal status");
  if (page.empty()) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  if (!mc::GetHtmlPage(page, "GET", "", "", true, nullptr, false)) {
    FetchFailed(lngCurWork);
    return;
  }
  AdapterState& s = ThreadAdapterState();
  html::Document& legalPage = ThreadHtmlDoc();
  const RemoteCall call{"jsInpadocDataRetrievalHelper", "getLegalData", page,
                        legalPage.GetScriptGlobal("keyNumber").Text()};
  if (!SendRemoteCall(call, lngCurWork)) return;
  const auto reply = RemoteReply(s.g_Http->ResponseText());
  if (!reply) {
    ParsingFormat(lngCurWork, "DownLawStatus", kClassName, false);  // this site's line names no ID
    return;
  }
  if (!reply->empty()) ReadLegalEvents(legalPage, *reply, ThreadCase());
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::epo
