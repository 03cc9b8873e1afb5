// brivo case delete: removes cases through the case entity's own delete,
// with their links to stored queries. A case a live run of another host
// holds stays; so does every case while a run works on the base or the
// user's database.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "bll/bll_main.h"
#include "bll/entities/case_info.h"
#include "bll/entities/query_case_info.h"
#include "dal/maps/class_map.h"
#include "dal/whole_write.h"
#include "engine/runtime/held_rows.h"
#include "host/base_directory_lock.h"
#include "host/case_ids.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/database_lock.h"
#include "host/download_run.h"
#include "host/help_reference.h"
#include "host/held_table_words.h"
#include "host/host_texts.h"
#include "host/interrupt_watch.h"
#include "host/line_output.h"
#include "host/output_writer.h"
#include "host/options.h"
#include "host/run_stop.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace brivo::host {
namespace {

// Why case id was not deleted: its row another session holds, or a table.
std::string HeldNotDeleted(const com::ComError& e, const std::string& id) {
  if (!HeldBeyondCaseRows(e)) return HostText("Host_CaseRowHeldNotDeleted", {id});
  return HostText("Host_TableHeldNotDeleted", {id, HeldTableWords(e)});
}

std::shared_ptr<CaseInfo> LoadCase(DataSession& session, const std::string& id) {
  std::shared_ptr<CaseInfo> model;
  try {
    // A case table another session holds so that it cannot be read is
    // waited for a moment only, as a held row is, and named.
    model = FindCase(*session.Bll().CaseInfoDB(), id);
  } catch (const com::ComError& e) {
    if (e.Number() != db::kErrLockWait) throw;
    throw std::runtime_error(HeldNotDeleted(e, id));
  }
  if (!model) throw std::runtime_error(HostText("Host_NoCaseWithID", {id}));
  return model;
}

void DeleteLinks(DataSession& session, const std::string& id) {
  const com::DictionaryRef links =
      session.Bll().CaseInfoDB()->GetPersistentObjectDic("Query_CaseInfo", "CaseInfoID = '" + id + "'", "ID");
  if (!links) return;
  for (const auto& entry : *links) {
    if (const auto link = std::dynamic_pointer_cast<Query_CaseInfo>(entry.item.ToObject())) link->Delete();
  }
}

}  // namespace

int RunCaseDelete(const Args& args, std::ostream& out, std::ostream& err) {
  const Options options(args, {.valued = {"user"}, .flags = {}, .positional = true});
  if (options.Help()) {
    out << "Usage: brivo case delete ID... [--user ID] [--base DIR]\n"
           "Deletes the cases with these IDs (as brivo cases shows them) and their links\n"
           "to stored queries; a deleted case is never downloaded again. The files of a\n"
           "case stay in its folder. A case that a run of another host holds is refused,\n"
           "and so is every case while a download or list works on the base directory\n"
           "or on the user's database.\n";
    out << HelpReference("case delete");
    return 0;
  }
  if (options.Positional().empty()) throw UsageError(HostText("Host_GiveCaseIDs"));
  const std::vector<std::string> ids = CaseIDArguments(options.Positional());
  const std::string base = options.BaseDirectory();
  const std::string user = UserOption(options);
  DataSession session(base, user);
  const BaseDirectoryLock lock = LockBaseDirectory(base, "case delete");
  DatabaseLocks locks =
      LockDatabases({session.Default().Database(), session.Bll().CaseInfoDB()->Database()}, user, "case delete", base);
  std::vector<std::shared_ptr<CaseInfo>> cases;
  for (const std::string& id : ids) {
    if (std::any_of(cases.begin(), cases.end(), [&](const auto& c) { return c->ID() == id; })) continue;
    cases.push_back(LoadCase(session, id));
    const CaseInfo& c = *cases.back();
    // Held for the delete as a download holds it: a run that has the case
    // in its list keeps it.
    if (const std::string refusal = locks.HoldCase(c.ID(), c.CreatedBy()); !refusal.empty())
      throw std::runtime_error(refusal);
  }
  // A signal ends the command between two cases, or within a case's
  // delete, which then is not committed; never between a case's commit and
  // its line: each case gone is told, on the error output where the
  // standard output cannot take it.
  std::mutex telling;
  std::vector<std::string> deleted;
  // written: whether the standard output took every line (its caller
  // waited for it).
  const auto tellUntold = [&](bool written) {
    if (deleted.empty() || written) return false;
    err << HostText("Host_CommandSays", {"case delete", HostText("Host_CasesDeletedUntold", {JoinedIDs(deleted)})})
        << "\n" << std::flush;
    return true;
  };
  const InterruptWatch watch([&telling, &tellUntold, &out] {
    EndWaitsOnSignal();
    if (!InterruptWatch::EndsWithCommand()) return;
    telling.lock();  // held to the end: the line of a commit under way is out
    SendOutputBeforeExit();
    // Known without a wait now, unless another signal ends it at once.
    if (tellUntold(static_cast<bool>(out.flush()))) SendOutputBeforeExit();
    _exit(InterruptWatch::ExitCode());
  });
  try {
    for (const auto& c : cases) {
      if (InterruptWatch::Signalled()) break;
      // Links and case go together: a stop between them must not keep the
      // case without its links.
      korm::dal::WholeWrite write(session.Bll().CaseInfoDB()->Database());
      try {
        // A row a database tool holds is waited for a moment only, and named.
        if (!LockCaseRow(*session.Bll().CaseInfoDB(), c->ID()))
          throw std::runtime_error(HostText("Host_CaseRowHeldNotDeleted", {c->ID()}));
        // So is a table the delete reads or writes (the case's links), held whole.
        DeleteLinks(session, c->ID());
        c->Delete();
      } catch (const com::ComError& e) {
        if (e.Number() != db::kErrLockWait) throw;
        throw std::runtime_error(HeldNotDeleted(e, c->ID()));
      }
      const std::lock_guard told(telling);
      write.Commit();
      deleted.push_back(c->ID());
      out << HostText("Host_CaseDeleted", {c->ID()}) + "\n";
    }
  } catch (...) {
    const std::lock_guard told(telling);
    tellUntold(OutputWritten(out));
    throw;
  }
  const std::lock_guard told(telling);
  if (tellUntold(OutputWritten(out))) return 1;
  return 0;
}

}  // namespace brivo::host
