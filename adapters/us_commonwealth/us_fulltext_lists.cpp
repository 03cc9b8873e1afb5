#include "adapters/us_commonwealth/us_fulltext_lists.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "adapters/us_commonwealth/us_fulltext_reading.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {
using namespace us;

namespace {

std::string_view ClassName(UsDatabase database) { return UsSiteOf(database).className; }

std::optional<html::Node> KeyLink(const html::Node& row) {
  const auto cell = row.Cells().Item(1);
  if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
  return cell->GetElementsByTagName("A").Item(0);
}

// The rows a result page says it lists: "Hits 1 through 50 out of 830" is
// 50; none when the page says nothing of them.
std::optional<int32_t> AnnouncedRows(const html::Document& d) {
  const auto root = d.DocumentElement();
  if (!root) return std::nullopt;
  const std::string text = root->InnerText();
  const auto number = [&](std::size_t& at) -> std::optional<int64_t> {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r')) ++at;
    int64_t n = 0;
    const std::size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 9) n = n * 10 + (text[at++] - '0');
    if (at == first) return std::nullopt;
    return n;
  };
  for (std::size_t hits = text.find("Hits"); hits != std::string::npos; hits = text.find("Hits", hits + 4)) {
    std::size_t at = hits + 4;
    const auto from = number(at);
    if (!from) continue;
    while (at < text.size() && text[at] == ' ') ++at;
    if (text.compare(at, 7, "through") != 0) continue;
    at += 7;
    const auto to = number(at);
    if (!to || *to < *from) continue;
    return static_cast<int32_t>(*to - *from + 1);
  }
  return std::nullopt;
}

// The number column, the link test of a result row, the address, the title
// read by readName, the country and the case type.
std::vector<RowStep> Columns(UsDatabase database, bool linkTest,
                             std::function<std::string(const ListedRow&)> readName) {
  std::vector<RowStep> steps;
  steps.push_back([database](ListedRow& r) {
    if (Granted(database)) {
      r.tmpP.SetRegNO(r.number);
    } else {
      r.tmpP.SetPubNO(r.number);
    }
  });
  if (linkTest) {
    steps.push_back([](ListedRow& r) {
      std::string href;
      try {
        href = r.page.Read([&](const html::Document&) {
          const auto link = KeyLink(r.row);
          return link ? link->GetAttribute("href").value_or("") : std::string();
        });
      } catch (const com::ComError& e) {
        if (e.Number() == com::kErrPermissionDenied) throw;
      }
      if (href.empty()) r.noTarget = true;
    });
  }
  steps.push_back([database](ListedRow& r) { r.tmpP.SetURL(UsNumberQuery(database, r.number)); });
  steps.push_back([readName](ListedRow& r) { r.tmpP.SetName(readName(r)); });
  steps.push_back([](ListedRow& r) { r.tmpP.SetCountryCode("US"); });
  steps.push_back([database](ListedRow& r) {
    r.tmpP.SetCaseTypeID(Granted(database) ? UsCaseType(r.tmpP.RegNO()) : "99");
  });
  return steps;
}

ResultListSite ResultList(UsDatabase database) {
  ResultListSite site;
  site.className = ClassName(database);
  const int32_t tableIndex = Granted(database) ? 1 : 0;
  site.findList = [tableIndex](const html::Document& d) { return UsTable(d, tableIndex); };
  // Row 0 is the header.
  site.rowAt = [](const html::Document&, const html::Node& list, int32_t index) {
    return list.Rows().Item(index + 1);
  };
  site.number = [](const html::Node& row) {
    const auto link = KeyLink(row);
    if (!link) com::Raise(com::kErrObjectNotSet, "A");
    return Trimmed(link->InnerText());
  };
  if (Granted(database)) site.keyOf = WithoutCommas;
  site.announcedRows = AnnouncedRows;
  const int32_t nameCell = Granted(database) ? 3 : 2;
  site.columns = Columns(database, true, [nameCell](const ListedRow& r) {
    return r.page.Read([&](const html::Document&) {
      const auto cell = r.row.Cells().Item(nameCell);
      if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
      return Trimmed(cell->InnerText());
    });
  });
  site.nextControl = [database](const html::Document& d) -> std::optional<html::Node> {
    html::NodeList images;
    if (Granted(database)) {
      const auto table = UsTable(d, 2);
      if (!table) return std::nullopt;
      images = table->GetElementsByTagName("img");
    } else {
      images = d.GetElementsByTagName("img");
    }
    for (const html::Node& image : images) {
      std::optional<std::string> alt;
      try {
        alt = image.GetAttribute("alt");
      } catch (const com::ComError&) {
        continue;  // an image whose text cannot be read is passed over
      }
      if (alt && *alt == "[NEXT_LIST]") return image;
    }
    return std::nullopt;
  };
  return site;
}

DetailSite Detail(UsDatabase database) {
  DetailSite site;
  site.className = ClassName(database);
  const int32_t tableIndex = Granted(database) ? 2 : 1;
  site.number = [tableIndex](const html::Document& d) {
    const auto table = UsTable(d, tableIndex);
    if (!table) com::Raise(com::kErrObjectNotSet, "TABLE");
    const auto row = table->Rows().Item(0);
    const auto cell = row ? row->Cells().Item(1) : std::nullopt;
    if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
    return Trimmed(cell->InnerText());
  };
  if (Granted(database)) site.keyOf = WithoutCommas;
  site.columns = Columns(database, false, [](const ListedRow& r) {
    return r.page.Read([](const html::Document& d) {
      const auto font = d.GetElementsByTagName("font").Item(3);
      if (!font) com::Raise(com::kErrObjectNotSet, "font");
      return Trimmed(font->InnerText());
    });
  });
  return site;
}

}  // namespace

std::string UsCaseType(const std::string& regNO) {
  if (regNO.empty()) return "99";
  const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(regNO[0])));
  if (std::isdigit(static_cast<unsigned char>(first)) || first == 'i' || first == 'x') return "2";
  if (first == 'd') return "4";
  return "99";
}

void WalkUsFullText(UsDatabase database, WalkPacing& pacing) {
  const HostPage page(ThreadAdapterState().g_WebBrowserMain);
  const std::string location = page.LocationURL();
  if (location.find("&f=G&") != std::string::npos && location.find("&r=0&") == std::string::npos) {
    WalkDetail(Detail(database));
  } else {
    WalkResultList(ResultList(database), pacing);
  }
}

}  // namespace brivo::adapters
