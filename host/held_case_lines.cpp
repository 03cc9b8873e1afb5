/*
 * Prints at most one line per case whose row another session holds: a shared set, checked under
 * the mutex, silences every later report of the same case.
 */
#include "host/held_case_lines.h"

#include "engine/runtime/held_rows.h"
#include "host/host_texts.h"

namespace brivo::host {

HeldCaseLines::HeldCaseLines(std::ostream& out)
    : out_(out),
      notStarted_(HostText("Host_CaseRowHeldNotStarted")),
      notSaved_(HostText("Host_CaseRowHeldNotSaved")),
      notPaused_(HostText("Host_CaseRowHeld")) {}

void HeldCaseLines::Tell(const std::vector<std::string>& ids, Met met) {
  const std::string& text = met == Met::kStart ? notStarted_ : met == Met::kSave ? notSaved_ : notPaused_;
  const std::lock_guard lock(mutex_);
  for (const std::string& id : ids) {
    // The first report fixes the words, so a case told at its start says nothing more at its save.
    if (!told_.insert(id).second) continue;
    const std::string table = HeldTableOf(id);
    const std::string held = table.empty() ? HostText("Host_HoldsItsRow") : HostText("Host_HoldsTable", {table});
    // One piece, so that no other line of the run cuts into it.
    out_ << FillText(text, {id, held}) + "\n" << std::flush;
  }
}

}  // namespace brivo::host
