/*
 * Reads which table a lock error names from the error's source, then picks the user's words for it
 * or tells whether the lock reaches past single case rows.
 */
#include "host/held_table_words.h"

#include "host/host_texts.h"
#include "platform/db/lock_wait.h"
#include "platform/text/utf16.h"

namespace brivo::host {
namespace {

bool IsCaseTable(const std::string& table) { return text::FoldCase(table) == text::FoldCase("CaseInfo"); }

}  // namespace

std::string HeldTableWords(const com::ComError& e) {
  const std::optional<db::HeldLock> held = db::ReadHeldLockSource(e.Source());
  if (!held || IsCaseTable(held->table)) return HostText("Host_HoldsCaseTable");
  return HostText("Host_HoldsTable", {held->table});
}

bool HeldBeyondCaseRows(const com::ComError& e) {
  const std::optional<db::HeldLock> held = db::ReadHeldLockSource(e.Source());
  // An error that names no lock gives false here.
  return held && (held->wholeTable || !IsCaseTable(held->table));
}

}  // namespace brivo::host
