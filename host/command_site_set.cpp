// brivo site show N and brivo site set N FIELD VALUE: a site's address
// fields (URL, PageURL, LoginURL), read and written through the site
// entity, so every configured database takes them.
#include <algorithm>
#include <iomanip>
#include <stdexcept>

#include "adapters/frame/site_server_base.h"
#include "host/address_check.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/help_reference.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "host/site_address_sources.h"
#include "host/site_adapter.h"
#include "host/site_defaults.h"
#include "host/site_record.h"
#include "host/text_columns.h"
#include "host/typed_text.h"
#include "platform/db/read_only_files.h"

namespace brivo::host {
namespace {

std::string FieldList() {
  std::string text;
  for (const std::string& field : SiteAddressFields()) text += (text.empty() ? "" : ", ") + field;
  return text;
}

// An address the download can ask: UTF-8, absolute HTTP(S) with a host
// and a port a connection can have, no blanks or control characters; empty
// clears the field.
void CheckAddress(const std::string& field, const std::string& value) {
  if (value.empty()) return;
  CheckTypedAddress(
      field, value, [&] { return HostText("Host_AddressNotUtf8", {field}); },
      [&] { return HostText("Host_AddressNotHttp", {field, value}); });
}

// The address with the path "/" where it names none ("http://host:port"
// and "http://host?q" ask the same as with it): the adapters join their
// pages to what lies up to the last "/", which such an address lacks.
std::string WithPath(const std::string& value) {
  const std::size_t scheme = value.find("://");
  if (value.empty() || scheme == std::string::npos) return value;
  const std::size_t authorityEnd = value.find_first_of("/?#", scheme + 3);
  if (authorityEnd == std::string::npos) return value + "/";
  if (value[authorityEnd] == '/') return value;
  return value.substr(0, authorityEnd) + "/" + value.substr(authorityEnd);
}

// Whether brivo list walks the site's result pages.
bool WalkedByBrivoList(int site) {
  const auto adapter = SiteAdapter(site);
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(adapter.get());
  return frame && frame->HasListWalker() && frame->ListNeedsDesktopHost().empty();
}

// " (default: ADDRESS)" for a field whose shipped address differs from value.
std::string DefaultNote(const std::string& shipped, const std::string& value) {
  return shipped.empty() || shipped == value ? std::string() : HostText("Host_SiteFieldDefault", {shipped});
}

}  // namespace

int RunSiteShow(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {"user"}, .flags = {}, .positional = true});
  if (options.Help()) {
    out << "Usage: brivo site show N [--base DIR]\n"
           "Shows the address fields of site N (" << FieldList() << "), marks those its\n"
           "adapter needs that are empty, each field's address in a new base directory\n"
           "where it differs, and whether a login is stored (never the login).\n"
           "brivo site set changes them.\n";
    out << HelpReference("site show");
    return 0;
  }
  if (options.Positional().empty()) throw UsageError(HostText("Host_GiveSiteNumber"));
  if (options.Positional().size() > 1) throw UsageError(HostText("Host_UnexpectedArgument", {options.Positional()[1]}));
  const int site = ParseNumber(HostText("Host_TheSiteNumber"), options.Positional()[0]);
  // It only reads: a base whose Data/ it may not write is read as it stands.
  const db::ReadOnlyFiles readOnly;
  DataSession session(options.BaseDirectory(), UserOption(options));
  const auto record = LoadSite(session, site);
  const std::vector<std::string> empty = EmptyNeededSiteFields(*record, site);
  const auto shipped = ShippedSiteAddresses(site);
  out << HostText("Host_SiteHeading", {std::to_string(site), record->Name()}) << "\n";
  for (const std::string& field : SiteAddressFields()) {
    const std::string value = record->getValueByAttribute(field).ToString();
    const bool needed = std::find(empty.begin(), empty.end(), "Site." + field) != empty.end();
    out << "  " << std::left << std::setw(10) << field
        << (!value.empty() ? value
            : needed       ? HostText("Host_SiteFieldNeeded", {SiteSetCommand(site, field)})
                           : HostText("Host_SiteFieldEmpty"))
        << DefaultNote(shipped.at(field), value) << "\n";
  }
  // set-login takes a login only for a site with a login step.
  const char* login = !record->LoginPostData().empty() ? "Host_SiteLoginStored"
                      : HasLoginStep(*record, site)    ? "Host_SiteLoginNotStored"
                                                       : "Host_SiteLoginNotNeeded";
  out << "  " << PadColumns(HostText("Host_SiteLogin"), 10) << HostText(login, {std::to_string(site)}) << "\n";
  return 0;
}

int RunSiteSet(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {"user"}, .flags = {}, .positional = true});
  if (options.Help()) {
    out << "Usage: brivo site set N FIELD ADDRESS [--base DIR]\n"
           "Stores an address field of site N in the application database. FIELD is one\n"
           "of " << FieldList() << "; ADDRESS begins with http:// or https://, and\n"
           "an empty ADDRESS ('') clears the field, unless the site's download needs it.\n"
           "brivo site show N shows them and their addresses in a new base directory.\n";
    out << HelpReference("site set");
    return 0;
  }
  if (options.Positional().size() != 3) throw UsageError(HostText("Host_GiveSiteFieldAddress"));
  const int site = ParseNumber(HostText("Host_TheSiteNumber"), options.Positional()[0]);
  const auto field = SiteAddressField(options.Positional()[1]);
  if (!field) throw UsageError(HostText("Host_UnknownField", {options.Positional()[1], FieldList()}));
  const std::string& typed = options.Positional()[2];
  CheckAddress(*field, typed);
  const std::string value = WithPath(typed);
  DataSession session(options.BaseDirectory(), UserOption(options));
  const auto record = LoadSite(session, site);
  record->setAttributeValue(*field, com::Variant(value));
  // A field the download cannot do without is changed, never cleared.
  if (const std::vector<std::string> needed = EmptyNeededSiteFields(*record, site);
      value.empty() && std::find(needed.begin(), needed.end(), "Site." + *field) != needed.end()) {
    throw UsageError(HostText("Host_SiteFieldKept", {std::to_string(site), record->Name(), *field,
                                                     DefaultNote(ShippedSiteAddresses(site).at(*field), value)}));
  }
  record->Save();
  out << HostText(value.empty() ? "Host_SiteFieldCleared" : "Host_SiteFieldStored",
                  {*field, std::to_string(site), record->Name()});
  if (value != typed) out << HostText("Host_SiteFieldStoredAs", {value});
  out << "\n";
  // Stored all the same (brivo list may read it): the user learns where the
  // site's addresses come from instead.
  if (const std::string note = UnreadFieldNote(site, record->Name(), *field, WalkedByBrivoList(site)); !note.empty())
    out << note << "\n";
  return 0;
}

}  // namespace brivo::host
