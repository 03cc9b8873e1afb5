#include "adapters/us_commonwealth/ca_cpd_lists.h"

#include "adapters/us_commonwealth/ca_cpd_value_node.h"
#include "engine/adapter_runtime.h"
#include "adapters/frame/required_node.h"

namespace brivo::adapters {

namespace {

constexpr std::string_view kClass = "clsCA_CPDServer";

std::string KeyOf(const std::string& number) { return "CA" + number; }

html::Node Cell(const html::Node& row, int32_t index) { return Need(row.Cells().Item(index), "cell"); }

std::string WithoutCA(std::string text) {
  for (auto at = text.find("CA"); at != std::string::npos; at = text.find("CA", at)) text.erase(at, 2);
  return text;
}

RowStep CommonColumns() {
  return [](ListedRow& r) {
    r.tmpP.SetCountryCode("CA");
    r.tmpP.SetCaseTypeID("99");
  };
}

ResultListSite ResultList() {
  ResultListSite site;
  site.className = kClass;
  site.findList = [](const html::Document& d) { return d.GetElementById("ResultsTable"); };
  // Row 0 is the heading.
  site.rowAt = [](const html::Document&, const html::Node& list, int32_t index) { return list.Rows().Item(index + 1); };
  site.number = [](const html::Node& row) { return Trimmed(Cell(row, 1).InnerText()); };
  site.keyOf = KeyOf;
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [](ListedRow& r) {
        r.tmpP.SetName(r.page.Read([&](const html::Document&) { return Trimmed(Cell(r.row, 2).InnerText()); }));
      },
      [](ListedRow& r) {
        // The case steps fetch the address as stored: the link's target
        // completed against the page, as the browser reports it.
        r.tmpP.SetURL(r.page.Read([&](const html::Document&) {
          const auto link = Cell(r.row, 1).GetElementsByTagName("A").Item(0);
          return link ? link->Href() : std::string();
        }));
      },
      [](ListedRow& r) {
        if (r.tmpP.URL().empty()) r.noTarget = true;
      },
      CommonColumns(),
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    for (const html::Node& image : d.GetElementsByTagName("img"))
      if (image.GetAttribute("alt").value_or("") == "Next page of results") return image;
    return std::nullopt;
  };
  return site;
}

DetailSite Detail() {
  DetailSite site;
  site.className = kClass;
  site.number = [](const html::Document& d) {
    const html::Node value = Need(CaValueNode(Need(d.GetElementById("patentNum"), "patentNum")), "patentNum");
    return Trimmed(WithoutCA(Need(value.GetElementsByTagName("strong").Item(0), "strong").InnerText()));
  };
  // A page without a number stores nothing: no case under a bare "CA".
  site.keyOf = [](const std::string& number) { return number.empty() ? number : KeyOf(number); };
  site.emptyKeyFails = true;
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [](ListedRow& r) {
        r.tmpP.SetName(r.page.Read([](const html::Document& d) {
          return Trimmed(Need(CaValueNode(Need(d.GetElementById("EnglishTitle"), "EnglishTitle")), "EnglishTitle")
                             .InnerText());
        }));
      },
      [](ListedRow& r) { r.tmpP.SetURL(r.page.LocationURL()); },
      CommonColumns(),
  };
  return site;
}

}  // namespace

void WalkCaCpd(WalkPacing& pacing) {
  const HostPage page(ThreadAdapterState().g_WebBrowserMain);
  if (page.LocationURL().find("summary.html?") != std::string::npos) {
    WalkDetail(Detail());
  } else {
    WalkResultList(ResultList(), pacing);
  }
}

}  // namespace brivo::adapters
