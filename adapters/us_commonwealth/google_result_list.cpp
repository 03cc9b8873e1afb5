#include "adapters/us_commonwealth/google_result_list.h"

#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {

namespace {

constexpr std::string_view kClass = "clsGoogleServer";
constexpr std::string_view kKeyPattern = R"(/patents/(.*?)\?)";

// The publication number in a result's link; none when the link has none.
std::optional<std::string> KeyOfLink(const std::string& href) {
  const auto& common = ThreadAdapterState().g_Common;
  if (!common) com::Raise(com::kErrObjectNotSet, "g_Common");
  std::string key;
  if (!common->RegMatch(href, kKeyPattern, key)) return std::nullopt;
  return key;
}

ResultListSite ResultList() {
  ResultListSite site;
  site.className = kClass;
  site.markRowFailures = true;
  site.failedRowText = ":Save List Item Failed, url:";
  site.failedRowNamesKey = true;
  site.findList = [](const html::Document& d) -> std::optional<html::Node> {
    if (auto rso = d.GetElementById("rso")) return rso;
    const auto ires = d.GetElementById("ires");
    if (!ires) return std::nullopt;
    return ires->GetElementsByTagName("ol").Item(0);
  };
  // Every child of the list is a result; there is no header.
  site.rowAt = [](const html::Document&, const html::Node& list, int32_t index) { return list.Children().Item(index); };
  site.number = [](const html::Node& row) {
    const auto link = row.GetElementsByTagName("A").Item(0);
    if (!link) com::Raise(com::kErrObjectNotSet, "A");
    const auto href = link->GetAttribute("href");
    if (!href) com::Raise(com::kErrInvalidUseOfNull, "href");
    return *href;
  };
  site.passOver = [](const std::string& href) { return !KeyOfLink(href); };
  site.keyOf = [](const std::string& href) { return KeyOfLink(href).value_or(""); };
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetPubNO(KeyOfLink(r.number).value_or("")); },
      [](ListedRow& r) { r.tmpP.SetCountryCode(text::Left(r.tmpP.PubNO(), 2)); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID("99"); },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    if (auto next = d.GetElementById("pnnext")) return next;
    const auto foot = d.GetElementById("foot");
    if (!foot) return std::nullopt;
    const html::NodeList spans = foot->GetElementsByTagName("SPAN");
    // The last span that reads exactly "Next": "Next " or "next" is no control.
    for (int32_t i = spans.Length() - 1; i >= 0; --i) {
      const html::Node span = *spans.Item(i);
      if (span.InnerText() == "Next") return span.ParentElement();
    }
    return std::nullopt;
  };
  return site;
}

}  // namespace

void WalkGoogleResults(WalkPacing& pacing) {
  const HostPage page(ThreadAdapterState().g_WebBrowserMain);
  if (page.LocationURL().find("tbm=pts") == std::string::npos) return;
  WalkResultList(ResultList(), pacing);
}

}  // namespace brivo::adapters
