// brivo setting show [KEY] and brivo setting set KEY VALUE: the system
// settings (SystemConfig rows, keyed by their NameE), read and written
// through the settings entity, so every configured database takes them.
#include <iomanip>
#include <memory>
#include <stdexcept>

#include "bll/admin/settings.h"
#include "host/change_log_secrets.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/help_reference.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "host/setting_kinds.h"
#include "host/typed_text.h"
#include "platform/db/read_only_files.h"
#include "platform/text/utf16.h"

namespace brivo::host {
namespace {

// Every setting row, in key order.
std::vector<std::shared_ptr<SystemConfig>> Settings(DataSession& session) {
  std::vector<std::shared_ptr<SystemConfig>> rows;
  const com::DictionaryRef found = session.Default().GetPersistentObjectDic("SystemConfig", "", "NameE");
  if (!found) return rows;
  for (const auto& entry : *found) {
    if (auto row = std::dynamic_pointer_cast<SystemConfig>(entry.item.ToObject())) rows.push_back(std::move(row));
  }
  return rows;
}

std::string Key(SystemConfig& row) { return row.getValueByAttribute("NameE").ToString(); }
std::string Value(SystemConfig& row) { return row.getValueByAttribute("Value").ToString(); }

// The row of the key, which the system reads by its exact text; a key
// that differs only in letter case is named in the refusal.
std::shared_ptr<SystemConfig> Setting(DataSession& session, const std::string& key) {
  std::string near;
  for (const auto& row : Settings(session)) {
    if (Key(*row) == key) return row;
    if (text::EqualsIgnoreCase(Key(*row), key)) near = Key(*row);
  }
  throw std::runtime_error(
      HostText("Host_NoSetting", {key, near.empty() ? std::string() : HostText("Host_DidYouMean", {near})}));
}

}  // namespace

int RunSettingShow(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {"user"}, .flags = {}, .positional = true});
  if (options.Help()) {
    out << "Usage: brivo setting show [KEY] [--base DIR]\n"
           "Shows the system settings (the SystemConfig rows of the application database,\n"
           "keyed by their NameE column) with their values, or the value of one KEY.\n"
           "brivo setting set changes one.\n";
    out << HelpReference("setting show");
    return 0;
  }
  if (options.Positional().size() > 1) throw UsageError(HostText("Host_AtMostOneSettingKey"));
  // It only reads: a base whose Data/ it may not write is read as it stands.
  const db::ReadOnlyFiles readOnly;
  DataSession session(options.BaseDirectory(), UserOption(options));
  if (options.Positional().size() == 1) {
    out << Value(*Setting(session, options.Positional()[0])) << "\n";
    return 0;
  }
  const auto rows = Settings(session);
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, Key(*row).size());
  for (const auto& row : rows) out << std::left << std::setw(static_cast<int>(width + 2)) << Key(*row) << Value(*row) << "\n";
  return 0;
}

int RunSettingSet(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {"user"}, .flags = {}, .positional = true});
  if (options.Help()) {
    out << "Usage: brivo setting set KEY VALUE [--base DIR]\n"
           "Stores VALUE as the system setting KEY (the NameE of its SystemConfig row, in\n"
           "its exact letter case); an empty VALUE ('') empties it. brivo setting show\n"
           "lists the keys. A server setting takes an address (http:// or https:// and a\n"
           "host; empty: the real server), a count or bound a whole number in its range\n"
           "(DFCacheDays -1 or more, SIPOUrlCorrect 0 or 1, the bounds 1 or more).\n";
    out << HelpReference("setting set");
    return 0;
  }
  if (options.Positional().size() != 2) throw UsageError(HostText("Host_GiveSettingKeyAndValue"));
  const std::string& value = options.Positional()[1];
  CheckTypedText(value, "Host_ValueNotUtf8", "Host_ValueHoldsControl");
  DataSession session(options.BaseDirectory(), UserOption(options));
  const auto row = Setting(session, options.Positional()[0]);
  if (const std::string problem = SettingValueProblem(Key(*row), value); !problem.empty()) throw UsageError(problem);
  // A password setting's old and new values stay out of the change log.
  if (Key(*row).find("Password") != std::string::npos) MaskInChangeLog(session.Default(), "SystemConfig", "Value");
  row->setAttributeValue("Value", com::Variant(value));
  row->Save();
  out << HostText("Host_SettingStored", {Key(*row)}) << "\n";
  return 0;
}

}  // namespace brivo::host
