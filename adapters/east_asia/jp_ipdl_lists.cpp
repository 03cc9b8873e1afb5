/*
 * Walks the Japanese office's result lists shown in the host browser. WalkPage chooses the list by
 * a part of the page address and runs the shared walker with callbacks built by Paj or Fi. Both
 * build keys of the form office,number,kind, and SplitNumber moves a year given in parentheses
 * into the key while the case keeps the number as shown. The lists sit in frames, which ContentOf
 * opens by element id.
 */
#include "adapters/east_asia/jp_ipdl_lists.h"

#include <string_view>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/east_asia/jp_ipdl_pages.h"
#include "adapters/frame/required_node.h"
#include "adapters/frame/text_forms.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::jpipdl {

namespace {

// A listed number: the number as shown (before any parentheses) and as the key writes it.
struct ListedNumber {
  std::string shown;
  std::string keyed;
};

// "11-204957(1999)" is shown as 11-204957 and keyed as 1999-204957.
ListedNumber SplitNumber(const std::string& text) {
  if (text.find('(') == std::string::npos) return {text, text};
  const auto groups = eastasia::Groups(text, "(.*?)\\((.*?)\\)");
  if (!groups) return {text, text};
  const std::string& before = groups->at(0);
  const std::string& inside = groups->at(1);
  // What stands before the first dash is replaced by the text in parentheses: in "11-204957" the
  // dash is at 2, so "1999" is joined with "-204957". Parentheses on a number without a dash raise
  // an error.
  const auto dash = before.find('-');
  if (dash == std::string::npos) com::Raise(com::kErrInvalidArgument, "Mid");
  return {before, inside + before.substr(dash)};
}

// Raises when the element is missing, which WalkPage uses to tell a PAJ page without its list.
html::Document ContentOf(const html::Document& d, std::string_view id) {
  return Need(d.GetElementById(id), id).ContentWindow().Document();
}

html::Node RowCell(const html::Node& row, int32_t cell) { return Need(row.Cells().Item(cell), "cell"); }

// PAJ row: its link in cell 1 and the key "JP,<number>,<kind>"; empty without a link.
std::string PajKey(const html::Node& row) {
  const auto link = RowCell(row, 1).GetElementsByTagName("A").Item(0);
  if (!link) return {};
  // The kind is the last quoted argument of the link's script call, with a blank before the
  // closing quote: "LinkToDetail(1,'A ')" gives "A". Without a match the kind is empty and the key
  // ends in a comma.
  const auto kind = eastasia::FirstGroup(link->GetAttribute("href").value_or(""), "LinkToDetail\\(.*,'(.*?) '\\)");
  const ListedNumber number = SplitNumber(WithoutBlanks(RowCell(row, 1).InnerText()));
  return "JP," + number.keyed + "," + Trimmed(kind.value_or(""));
}

// "JP,1999-204957,A" gives "A". For a key without a comma, npos + 1 wraps to 0 and the whole text
// is returned.
std::string KindOfKey(const std::string& key) { return key.substr(key.rfind(',') + 1); }

ResultListSite Paj() {
  ResultListSite site;
  site.className = kClassName;
  site.procedure = "GetIPList_PAJ";
  site.findList = [](const html::Document& d) { return ContentOf(d, "MAIN").GetElementsByTagName("table").Item(1); };
  // The first two rows are skipped: index 0 gives row 2.
  site.rowAt = [](const html::Document&, const html::Node& table, int32_t index) {
    return table.Rows().Item(index + 2);
  };
  // The row's number is already the complete key, so keyOf is not set, and the PubNO column goes
  // back to the cell for the number as shown.
  site.number = PajKey;
  site.passOver = [](const std::string& key) { return key.empty(); };
  site.keyType = ToInt(IPNOTypeEnum::intIPNO);
  site.columns = {
      [](ListedRow& r) {
        r.tmpP.SetName(r.page.Read([&](const html::Document&) { return eastasia::CellText(r.row, 2); }));
      },
      [](ListedRow& r) {
        r.tmpP.SetPubNO(r.page.Read(
            [&](const html::Document&) { return SplitNumber(WithoutBlanks(RowCell(r.row, 1).InnerText())).shown; }));
      },
      [](ListedRow& r) { r.tmpP.SetCountryCode("JP"); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID(GetCaseTypeID(KindOfKey(r.number))); },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    // The paging buttons are two frames deep, in NAVI inside MAIN. The next one is known by its
    // image's alternative text, which must be exactly "NEXT".
    const html::Document navi = ContentOf(ContentOf(d, "MAIN"), "NAVI");
    for (const html::Node& img : navi.GetElementsByTagName("img"))
      if (img.GetAttribute("alt").value_or("") == "NEXT") return img;
    return std::nullopt;
  };
  return site;
}

// FI row: office, number and kind code from cell 2; none when it does not split in three.
struct FiParts {
  std::string office;
  ListedNumber number;
  std::string kind;
};

std::optional<FiParts> SplitFi(const std::string& cellText) {
  std::string text = WithoutBlanks(cellText);
  std::string inside;
  const auto open = text.find('(');
  // Searching from the opening parenthesis on keeps an earlier ")" from being paired with it.
  const auto close = text.find(')', open == std::string::npos ? 0 : open);
  if (open != std::string::npos && close != std::string::npos) {
    // Takes the parentheses out before the split at commas: "JP,11-204957(1999),A" leaves "1999"
    // in inside and "JP,11-204957,A" in text.
    inside = text.substr(open + 1, close - open - 1);
    text = text.substr(0, open) + text.substr(close + 1);
  }
  // The first two commas separate the parts; anything after the second belongs to the kind.
  const auto groups = eastasia::Groups(text, "(.*?),(.*?),(.*)");
  if (!groups) return std::nullopt;
  FiParts parts;
  parts.office = groups->at(0);
  const std::string& number = groups->at(1);
  parts.kind = groups->at(2);
  // The year is put back behind the number, as "11-204957(1999)", so that SplitNumber applies the
  // same rule as for PAJ rows.
  parts.number = inside.empty() ? ListedNumber{number, number} : SplitNumber(number + "(" + inside + ")");
  return parts;
}

// The callback keeps frameID as a view, so the text behind it must outlive the walk; the literals
// in kFiLists do.
ResultListSite Fi(std::string_view frameID) {
  ResultListSite site;
  site.className = kClassName;
  site.procedure = "GetIPList_FI";
  site.findList = [frameID](const html::Document& d) {
    return ContentOf(d, frameID).GetElementsByTagName("table").Item(0);
  };
  site.rowAt = [](const html::Document&, const html::Node& table, int32_t index) { return table.Rows().Item(index); };
  site.number = [](const html::Node& row) {
    const auto parts = SplitFi(RowCell(row, 2).InnerText());
    return parts ? parts->office + "," + parts->number.keyed + "," + parts->kind : std::string();
  };
  site.passOver = [](const std::string& key) { return key.empty(); };
  site.keyType = ToInt(IPNOTypeEnum::intIPNO);
  site.columns = {
      [](ListedRow& r) {
        // The key holds just the keyed number, so the cell is split again to get the shown one. A
        // row that no longer splits raises an error.
        const auto parts =
            r.page.Read([&](const html::Document&) { return SplitFi(RowCell(r.row, 2).InnerText()); });
        if (!parts) com::Raise(com::kErrObjectNotSet, "row");
        r.tmpP.SetPubNO(parts->number.shown);
        r.tmpP.SetCountryCode(parts->office);
        r.tmpP.SetCaseTypeID(GetCaseTypeID(parts->kind));
      },
  };
  site.nextControl = [](const html::Document&) -> std::optional<html::Node> { return std::nullopt; };
  return site;
}

}  // namespace

void WalkPage(WalkPacing& pacing) {
  const HostPage page(ThreadAdapterState().g_WebBrowserMain);
  std::string address;
  // When the browser's address cannot be read, the list cannot be identified and no walk starts.
  try {
    address = page.LocationURL();
  } catch (const com::ComError&) {
    return;
  }
  if (address.find("PA1LIST") != std::string::npos) {
    // A page without its list frame is no list: nothing is reported.
    try {
      page.Read([](const html::Document& d) { return ContentOf(d, "MAIN").URL(); });
    } catch (const com::ComError&) {
      return;
    }
    WalkResultList(Paj(), pacing);
    return;
  }
  // Pairs a part of the page address with the id of the frame that holds that page's list.
  static constexpr std::pair<std::string_view, std::string_view> kFiLists[] = {
      {"Tokujitu/tjftermenk.ipdl", "tjlistfen"},
      {"Tokujitu/tjsogodbenk.ipdl", "tjlistdben"},
      {"Tokujitu/tjbansakuenk.ipdl", "tjlistbsen"},
  };
  // The first marker found decides the frame; an address with none of them ends without a walk.
  for (const auto& [marker, frameID] : kFiLists) {
    if (address.find(marker) == std::string::npos) continue;
    WalkResultList(Fi(frameID), pacing);
    return;
  }
}

}  // namespace brivo::adapters::jpipdl
