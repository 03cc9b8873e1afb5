/*
 * Configures the shared result-list walker for the site's two list pages, the plain result page
 * and the navigation page whose list sits in a frame. GetIPList picks the layout from the
 * browser's address, and Walker turns it into callbacks that find the form, the rows, the column
 * values and the link to the next page. The URL column stores a search body for a single
 * application number, not an address; GetBasePage posts a body of that kind to open the record. On
 * the result page that body comes from the page's own form, on the navigation page from a fixed
 * query.
 */
#include "adapters/cn_database/cnipr_result_lists.h"

#include <memory>
#include <string>
#include <string_view>

#include "adapters/cn_database/cnipr_site.h"
#include "adapters/frame/required_node.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::cnipr {
namespace mc = modCommon;

namespace {

constexpr std::string_view kNavPage = "pages!nav.action";
// Ends inside an open parenthesis (%28), so the user of this text must append the number and the
// closing %29.
constexpr std::string_view kFixedQuery =
    "start=1&recordCursor=0&limit=1&option=2&iHitPointType=&strSortMethod=RELEVANCE"
    "&strSources=FMZL%2CSYXX%2CWGZL&strSynonymous=&yuyijs=&filterChannel="
    "&strWhere=%E7%94%B3%E8%AF%B7%E5%8F%B7%3D%28";

// Where the two pages differ.
struct Layout {
  std::string_view procedure;
  bool inFrame;
  // The date is one cell further in row 0. The result page thus has number and date in cells 0 and
  // 1, the navigation page in cells 1 and 2.
  int32_t firstCell;  // cell of the number in row 0, of the applicant in row 1
};
constexpr Layout kResultPage{"GetIPList_ResultList", false, 0};
constexpr Layout kNavigationPage{"GetIPList_NavList", true, 1};

// The document that holds the list: the page, or the page of its frame.
html::Document ListDocument(const html::Document& d, const Layout& layout) {
  if (!layout.inFrame) return d;
  return Need(d.GetElementById("navPage"), "navPage").ContentWindow().Document();
}

// The text of the first tag element in row r, cell c of the row's table.
std::string CellItem(const html::Node& row, int32_t r, int32_t c, std::string_view tag) {
  const html::Node table = Need(row.Children().Item(0), "table");
  const html::Node tr = Need(table.Rows().Item(r), "row");
  const html::Node cell = Need(tr.Cells().Item(c), "cell");
  return mc::TrimNone(Need(cell.GetElementsByTagName(tag).Item(0), std::string(tag)).InnerText());
}

// Changes ASCII letters only and leaves other bytes alone, so UTF-8 text stays valid.
std::string Upper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

std::string RowText(const ListedRow& r, int32_t row, int32_t cell, std::string_view tag) {
  return r.page.Read([&](const html::Document&) { return CellItem(r.row, row, cell, tag); });
}

// The callbacks copy layout, because they are called after this function has returned. The form
// query is held by a shared pointer, so preparePage fills the same string that the URL column
// reads later; it has to run before the rows of a page are read.
ResultListSite Walker(const Layout& layout) {
  const auto formQuery = std::make_shared<std::string>();
  ResultListSite site;
  site.className = kClassName;
  site.procedure = layout.procedure;
  site.notFoundText = "searchForm Is Nothing";
  site.findList = [layout](const html::Document& d) -> std::optional<html::Node> {
    auto form = ListDocument(d, layout).GetElementById("detailSearch");
    if (form && form->TagName() != "FORM") return std::nullopt;
    return form;
  };
  if (!layout.inFrame) {
    site.preparePage = [formQuery](const HostPage& page) {
      // Cleared first, so that a failed read cannot leave the previous page's query for the new
      // rows.
      formQuery->clear();
      *formQuery = page.Read([](const html::Document& d) {
        return GetFormQuery(Need(d.GetElementById("detailSearch"), "detailSearch"));
      });
    };
  }
  // The index counts from 0 and the element ids from 1: index 0 is "title1".
  site.rowAt = [layout](const html::Document& d, const html::Node&, int32_t index) {
    return ListDocument(d, layout).GetElementById("title" + std::to_string(index + 1));
  };
  site.number = [layout](const html::Node& row) { return CellItem(row, 0, layout.firstCell, "A"); };
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [layout, formQuery](ListedRow& r) {
        // The query takes the number in upper case, while the application number column keeps it
        // as listed.
        const std::string number = Upper(r.number);
        r.tmpP.SetURL(layout.inFrame ? std::string(kFixedQuery) + number + "%29"
                                     : *formQuery + "&strWhere=" +
                                           FireOnceTimers::URLEncode("申请号=(" + number + ")"));
      },
      [](ListedRow& r) {
        // The prefix test is case-sensitive; a number that does not start with "CN" gets type
        // "99".
        const bool cn = r.number.rfind("CN", 0) == 0;
        r.tmpP.SetCaseTypeID(cn ? std::to_string(clsBllMain::GetCNIPType(r.number)) : "99");
      },
      [layout](ListedRow& r) {
        const std::string prefix = text::Mid(r.number, 0, 2);
        // The navigation page keeps the prefix as listed, and the result page raises it: "us"
        // stays "us" on the first and becomes "US" on the second.
        r.tmpP.SetCountryCode(prefix == "CN" ? prefix : layout.inFrame ? prefix : Upper(prefix));
      },
      [layout](ListedRow& r) {
        r.tmpP.SetAppDate(mc::FormatDate(std::string_view(RowText(r, 0, layout.firstCell + 1, "span")), 0));
      },
      [layout](ListedRow& r) { r.tmpP.SetApplicant(RowText(r, 1, layout.firstCell, "span")); },
      [layout](ListedRow& r) {
        r.tmpP.SetName(r.page.Read([&](const html::Document& d) {
          // In the frame the title is a link in the element just before the row, so it is reached
          // from the row and not by id.
          if (layout.inFrame) {
            const html::Node before = Need(r.row.PreviousSibling(), "previousSibling");
            return mc::TrimNone(Need(before.GetElementsByTagName("A").Item(0), "A").InnerText());
          }
          // Row "titleN" has its title in "patti" N-1.
          const int32_t n = com::Variant(r.row.Id().substr(5)).ToInt32();
          const auto title = Need(d.GetElementById("patti" + std::to_string(n - 1)), "patti");
          return mc::TrimNone(title.InnerText());
        }));
      },
  };
  site.nextControl = [layout](const html::Document& d) -> std::optional<html::Node> {
    const html::Node block = Need(ListDocument(d, layout).GetElementById("pagination_top"), "pagination_top");
    // The text must be exactly ">", so numbered links and ">>" do not match. No match means there
    // is no further page.
    for (const html::Node& a : block.GetElementsByTagName("A"))
      if (mc::TrimNone(a.InnerText()) == ">") return a;
    return std::nullopt;
  };
  return site;
}

}  // namespace

// Rebuilds the form's query for a search that starts at its first hit. The inputs start=11,
// recordCursor=10, limit=10 and strWhere=x give "start=1&recordCursor=0&limit=10". The strWhere
// input is left out because the caller appends its own condition, and yuyijs is sent with an empty
// value. Values are URL-encoded, names are not.
std::string GetFormQuery(const html::Node& form) {
  std::string query;
  for (const html::Node& input : form.GetElementsByTagName("input")) {
    const std::string name = input.Name();
    if (name == "strWhere") continue;
    std::string value;
    if (name == "start") {
      value = "1";
    } else if (name == "recordCursor") {
      value = "0";
    } else if (name != "yuyijs") {
      value = input.Value();
    }
    if (!query.empty()) query += "&";
    query += name + "=" + FireOnceTimers::URLEncode(value);
  }
  return query;
}

// Each layout has its own pacing object, owned by the caller, so a walk over one page kind does
// not touch the pacing of the other.
void GetIPList(WalkPacing& resultListPacing, WalkPacing& navListPacing) {
  const HostPage page(ThreadAdapterState().g_WebBrowserMain);
  if (page.LocationURL().find(kNavPage) != std::string::npos) {
    WalkResultList(Walker(kNavigationPage), navListPacing);
  } else {
    WalkResultList(Walker(kResultPage), resultListPacing);
  }
}

}  // namespace brivo::adapters::cnipr
