/*
 * Looks a site up in the application database and answers questions that need its row, its adapter
 * or both. LoadSite turns the row into a Site entity; the adapter is fetched by number for each
 * question and asked through a cast to SiteServerBase, so one of another class, or none, counts as
 * stating nothing. The record and the number are passed separately and must belong to the same
 * site.
 */
#include "host/site_record.h"

#include <stdexcept>

#include "adapters/frame/site_server_base.h"
#include "host/case_address.h"
#include "host/host_texts.h"
#include "platform/text/utf16.h"

namespace brivo::host {

std::shared_ptr<Site> LoadSite(DataSession& session, int site) { return LoadSite(session.Default(), site); }

std::shared_ptr<Site> LoadSite(korm::dal::clsDBHelper& helper, int site) {
  const com::DictionaryRef rows = helper.GetPersistentObjectDic("Site", "ID=" + std::to_string(site), "ID");
  if (!rows || rows->Empty())
    throw std::runtime_error(HostText("Host_NoSuchSite", {std::to_string(site)}));
  // The cast gives null when the row came back as another kind of object, which is reported apart
  // from a missing row.
  const auto record = std::dynamic_pointer_cast<Site>(rows->begin()->item.ToObject());
  if (!record) throw std::runtime_error(HostText("Host_SiteEntityMissing"));
  return record;
}

const std::vector<std::string>& SiteAddressFields() {
  static const std::vector<std::string> fields = {"URL", "PageURL", "LoginURL"};
  return fields;
}

std::optional<std::string> SiteAddressField(std::string_view name) {
  for (const std::string& field : SiteAddressFields()) {
    if (text::EqualsIgnoreCase(field, name)) return field;
  }
  return std::nullopt;
}

std::vector<std::string> EmptyNeededSiteFields(Site& record, int site) {
  std::vector<std::string> empty;
  const auto adapter = SiteAdapter(site);
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(adapter.get());
  if (!frame) return empty;
  for (const std::string_view field : frame->NeededSiteFields()) {
    const std::string value = record.getValueByAttribute(field).ToString();
    // Blanks and tabs alone count as empty, so a PageURL of "  " is listed as "Site.PageURL".
    if (value.find_first_not_of(" \t") == std::string::npos) empty.push_back("Site." + std::string(field));
  }
  return empty;
}

namespace {

std::optional<adapters::LoginForm> OwnLoginForm(int site) {
  const auto adapter = SiteAdapter(site);
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(adapter.get());
  return frame ? frame->OwnLoginForm() : std::nullopt;
}

}  // namespace

// The adapter's own form is enough by itself; the row's LoginURL is read only without one.
bool HasLoginStep(Site& record, int site) { return OwnLoginForm(site) || !record.LoginURL().empty(); }

std::string MissingLoginProblem(Site& record, int site) {
  const auto form = OwnLoginForm(site);
  if (!form || !record.LoginPostData().empty()) return {};
  // The form's first words are its pattern: "KEY:SECRET, the consumer key ...".
  const std::string pattern(form->form.substr(0, form->form.find(',')));
  return HostText("Host_NoLoginStored", {std::to_string(site), pattern, std::to_string(site)});
}

std::string SiteSetCommand(int site, const std::string& field) {
  return "brivo site set " + std::to_string(site) + " " + field + " ADDRESS";
}

}  // namespace brivo::host
