#include "adapters/cn_database/cniprv1_result_list.h"

#include <memory>
#include <string>

#include "adapters/cn_database/cniprv1_case_page.h"
#include "adapters/cn_database/cniprv1_site.h"
#include "adapters/frame/chinese_numbers.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::cniprv1 {

namespace {

// What the walk of one page learns before its rows.
struct PageState {
  std::string pageUrl;  // the address the detail page is resolved against
  std::string channel;        // the search frame's "channelid"
  std::string storedRequest;  // the template, "XXXXXX" for the number
  std::string notFound;
  int32_t numberColumn = 0;
  int32_t titleColumn = 0;
};

html::Document FrameDocument(const html::Document& d, std::string_view name) {
  const auto frame = d.Frames().Item(name);
  if (!frame) com::Raise(com::kErrObjectNotSet, std::string(name));
  return frame->Document();
}

// The frame "right" inside "main": it holds the pager.
html::Document ControlDocument(const html::Document& d) { return FrameDocument(FrameDocument(d, "main"), "right"); }
// The frame "sOutline" inside it: it holds the result table.
html::Document ListDocument(const html::Document& d) { return FrameDocument(ControlDocument(d), "sOutline"); }

html::Node CellOf(const html::Node& row, int32_t index) {
  const auto cell = row.Cells().Item(index);
  if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
  return *cell;
}

// The address the walk resolves the detail page against: the page the
// host's browser shows; a run without a browser has only the case's own.
std::string PageAddress() {
  const AdapterState& s = ThreadAdapterState();
  if (s.g_WebBrowserMain) {
    try {
      return HostPage(s.g_WebBrowserMain).LocationURL();
    } catch (const com::ComError&) {
      return {};  // the walk's own reads meet the same error and trap it
    }
  }
  const std::string url = s.g_CaseInfo ? s.g_CaseInfo->URL() : std::string();
  return url.substr(0, url.find("\r\n"));
}

std::string Lowered(const std::string& number) {
  std::string lowered = number;
  for (char& ch : lowered)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return lowered;
}

std::string ReplacedNumber(std::string request, const std::string& number) {
  const std::string mark = "XXXXXX";
  for (auto at = request.find(mark); at != std::string::npos; at = request.find(mark, at + number.size()))
    request.replace(at, mark.size(), number);
  return request;
}

ResultListSite ResultList(const std::shared_ptr<PageState>& state) {
  ResultListSite site;
  site.className = kClassName;
  site.notFoundTextOf = [state] { return state->notFound; };
  site.findList = [state](const html::Document& d) -> std::optional<html::Node> {
    state->notFound = "strOrgPost Is NULL";
    state->channel.clear();
    state->storedRequest.clear();
    const html::Document list = ListDocument(d);
    const auto channel = ChannelOf(list);
    if (!channel) return std::nullopt;
    state->channel = *channel;
    state->notFound = "objTable Is Nothing";
    return list.GetElementsByTagName("TABLE").Item(0);
  };
  // The address is resolved on the adapter's thread, which holds the runtime.
  site.preparePage = [state](const HostPage&) { state->storedRequest = DetailUrlTemplate(state->channel, state->pageUrl); };
  // The columns by their headers in row 0; a header not there is cell 0.
  site.takeList = [state](const html::Node& table) {
    state->numberColumn = state->titleColumn = 0;
    const auto header = table.Rows().Item(0);
    if (!header) return true;
    int32_t index = 0;
    for (const html::Node& cell : header->Cells()) {
      const std::string label(TrimBlanks(cell.InnerText()));
      if (label == "申请（专利）号") state->numberColumn = index;
      if (label == "名称") state->titleColumn = index;
      ++index;
    }
    return true;
  };
  site.rowAt = [](const html::Document&, const html::Node& table, int32_t index) {
    return table.Rows().Item(index + 1);
  };
  site.number = [state](const html::Node& row) {
    const auto link = CellOf(row, state->numberColumn).GetElementsByTagName("A").Item(0);
    if (!link) com::Raise(com::kErrObjectNotSet, "A");
    return std::string(TrimBlanks(link->InnerText()));
  };
  site.keyOf = ChineseKey;
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [state](ListedRow& r) { r.tmpP.SetURL(ReplacedNumber(state->storedRequest, Lowered(r.number))); },
      [](ListedRow& r) { SetTypeAndCountry(r.tmpP, r.number, ChineseBy::kPrefixOnly); },
      [state](ListedRow& r) {
        r.tmpP.SetName(r.page.Read(
            [&](const html::Document&) { return std::string(TrimBlanks(CellOf(r.row, state->titleColumn).InnerText())); }));
      },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    for (const html::Node& input : ControlDocument(d).GetElementsByTagName("input"))
      if (input.GetAttribute("alt").value_or("") == "[下一页]") return input;
    return std::nullopt;
  };
  return site;
}

}  // namespace

void WalkResultPage(WalkPacing& pacing) {
  const auto state = std::make_shared<PageState>();
  state->pageUrl = PageAddress();
  WalkResultList(ResultList(state), pacing);
}

}  // namespace brivo::adapters::cniprv1
