/*
 * Holds a fixed table of where each site's download addresses come from, and words a note for a
 * field that a site does not read. AddressSourcesOf looks a site up in the table. UnreadFieldNote
 * starts from that row and either returns nothing, because the field is read, or joins the row's
 * other sources into one text.
 */
#include "host/site_address_sources.h"

#include <algorithm>
#include <utility>

#include "host/host_texts.h"

namespace brivo::host {
namespace {

struct SiteRow {
  int site;
  SiteAddressSources sources;
};

// LoginURL: the engine posts a site's login there before its first case,
// for every site but EPO Open Patent Services, which takes its token at an
// address made from its URL (CNIPR reads it in its own login step).
const SiteRow kSites[] = {
    {1, {true, {"LoginURL"}, {"SIPOSearchServer", "SIPOLawStatusServer", "SIPOImageServer"}, true}},
    {2, {true, {"URL", "LoginURL"}, {}, false}},
    {5, {true, {"URL", "PageURL", "LoginURL"}, {"CNIPRPictureServer"}, false}},
    {6, {true, {"LoginURL"}, {"CNIPRV1MirrorHost"}, true}},
    {7, {true, {"URL", "PageURL", "LoginURL"}, {}, true}},
    {10, {true, {"LoginURL"}, {}, true}},
    {11, {true, {"URL"}, {}, false}},
    {20, {true, {"LoginURL"}, {}, true}},
    {30, {true, {"LoginURL"}, {"USPatFTServer", "USImageServer"}, false}},
    {31, {true, {"LoginURL"}, {"USAppFTServer", "USImageServer"}, false}},
    {40, {true, {"LoginURL"}, {}, true}},
    {50, {true, {"LoginURL"}, {"DPMARegisterServer"}, true}},
    {51, {true, {"LoginURL"}, {"DEPATISnetServer"}, true}},
    {60, {true, {"PageURL", "LoginURL"}, {}, false}},
    {70, {true, {"PageURL", "LoginURL"}, {}, false}},
    {80, {true, {"LoginURL"}, {"AUPOServer"}, true}},
    {110, {true, {"LoginURL"}, {"INPOServer"}, false}},
    {200, {true, {"URL", "LoginURL"}, {}, false}},
    {201, {true, {"URL", "LoginURL"}, {}, false}},
    {210, {true, {"LoginURL"}, {"HKPORegister"}, true}},
    {240, {true, {"LoginURL"}, {"PatentLensImageServer"}, true}},
    {250, {true, {"URL", "LoginURL"}, {}, false}},
    {251, {true, {"URL", "LoginURL"}, {}, true}},
    {252, {true, {"URL", "LoginURL"}, {"InnoJoyWebHost", "InnoJoyImageServer"}, false}},
};

std::string Joined(const std::vector<std::string_view>& names) {
  std::string text;
  for (const std::string_view name : names) text += (text.empty() ? "" : ", ") + std::string(name);
  return text;
}

}  // namespace

// Returns a copy of the row; its string_views point at literals, so they outlive the copy. A new
// row must name literals too.
SiteAddressSources AddressSourcesOf(int site) {
  for (const SiteRow& row : kSites) {
    if (row.site == site) return row.sources;
  }
  return SiteAddressSources{false, {}, {}, false};
}

std::string UnreadFieldNote(int site, const std::string& siteName, const std::string& field, bool listWalked) {
  const SiteAddressSources sources = AddressSourcesOf(site);
  const std::string number = std::to_string(site);
  // Tested before the fields: an unknown site has empty lists and would otherwise get a note that
  // names no source.
  if (!sources.hasAdapter) return HostText("Host_SiteFieldNoAdapter", {number, siteName, field});
  if (std::find(sources.fields.begin(), sources.fields.end(), field) != sources.fields.end()) return {};
  std::vector<std::string> from;
  std::vector<std::string_view> fields;
  for (const std::string_view f : sources.fields) {
    // The login address is no source of case addresses, so it is not offered as one. Site 30 reads
    // only LoginURL: asked about URL, its note names just USPatFTServer and USImageServer.
    if (f != "LoginURL") fields.push_back(f);
  }
  // Each kind of source adds a part only when the row has it. A row with LoginURL alone, no
  // settings and no result list would leave the note's source text empty; each row now has at
  // least one.
  if (!fields.empty()) from.push_back(HostText("Host_SiteSourceFields", {Joined(fields), number}));
  if (!sources.settings.empty()) from.push_back(HostText("Host_SiteSourceSettings", {Joined(sources.settings)}));
  if (sources.fromResultList) from.push_back(HostText("Host_SiteSourceResultList"));
  std::string where;
  for (const std::string& part : from) where += (where.empty() ? "" : "; ") + part;
  std::string note = HostText("Host_SiteFieldNotRead", {number, siteName, field, where});
  // Reached for URL only where the download does not read it, since a site that does has returned
  // above.
  if (field == "URL" && listWalked) note += " " + HostText("Host_SiteFieldListPage");
  return note;
}

}  // namespace brivo::host
