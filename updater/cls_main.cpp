#include "updater/cls_main.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/file_handle.h"
#include "common/move_at.h"
#include "common/shell_file_operation.h"
#include "common/tree_at.h"
#include "updater/archive_password.h"
#include "updater/asked_through_sudo.h"
#include "updater/client_folder.h"
#include "updater/folder_trust.h"
#include "updater/held_archive.h"
#include "updater/held_signals.h"
#include "updater/invoking_user.h"
#include "updater/kept_modes.h"
#include "updater/program_folder.h"
#include "updater/tk_unrar.h"
#include "updater/updater_log.h"

namespace tarnex {
namespace {

constexpr int kEndClientPasses = 10;
constexpr int kMoveAttempts = 10;
constexpr std::chrono::milliseconds kPause{200};

// A failure's cause for the log: the path and the system's reason.
std::string Cause(const std::string& path, int32_t error) {
  return "\"" + LoggedName(path) + "\": " + std::generic_category().message(error);
}

// The scratch folder inside the client's folder, when the updater's own
// folder lies on another mount: a name of the updater's own.
constexpr const char* kClientScratch = ".tarnex-update";

// The folder part of a full program path as the path says it, quietly
// nothing when there is none (the update says why).
std::optional<std::string> FolderOfProgram(const std::string& programPath) {
  if (programPath.empty() || programPath.front() != '/') return std::nullopt;
  const std::filesystem::path folder = std::filesystem::path(programPath).lexically_normal().parent_path();
  if (folder.empty() || folder == "/") return std::nullopt;
  return folder.string();
}

// Whether `path`, named below the folder held, is a link: looked at within
// that folder, not by the path.
bool IsLinkBelow(const korm::FolderAt& folder, const std::string& path) {
  const std::string prefix = folder.path + "/";
  if (!path.starts_with(prefix)) return false;
  struct stat st {};
  return ::fstatat(folder.fd, path.substr(prefix.size()).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(st.st_mode);
}

}  // namespace

// The program folder, the client's folder and the archive are each walked
// once; every step after works through what that walk opened, so nothing
// renamed or linked meanwhile turns a step elsewhere.
struct clsMain::Held {
  TrustedFolder program;
  // The client's folder as the program path names it; nothing when the
  // path names none.
  std::optional<std::string> clientPath;
  TrustedFolder client;
  std::string clientName;
  std::optional<HeldArchive> archive;
  // The user who asked through sudo or pkexec, when one did; why the one
  // who asked cannot be told, when that is so.
  std::optional<InvokingUser> asker;
  std::string askerRefusal;

  ProgramAt Client(const std::string& path) const { return {client.fd.get(), clientName, path}; }
};

std::unique_ptr<clsMain::Held> clsMain::Hold() const {
  auto held = std::make_unique<Held>();
  held->program = OpenTrustedFolder(ProgramFolder());
  held->clientPath = FolderOfProgram(ClientProcessPath_);
  if (held->clientPath) {
    held->client = OpenTrustedFolder(*held->clientPath);
    held->clientName = std::filesystem::path(ClientProcessPath_).lexically_normal().filename().string();
  }
  held->asker = UserWhoAsked(held->askerRefusal);
  if (held->asker && held->clientPath && !held->client.fd.valid()) {
    // Root walked a path the user named: whatever stopped the walk (a
    // missing name, a link, a file) would tell what a folder only root may
    // read holds, so it is the one refusal of any folder not the updater's.
    held->client.missing = false;
    held->client.refusal = ClientFolderRefusal(held->asker, held->askerRefusal, -1, held->program.fd.get());
  }
  if (held->client.fd.valid()) {
    // A client folder refused here is never ended, written or started in.
    std::string why =
        ClientFolderRefusal(held->asker, held->askerRefusal, held->client.fd.get(), held->program.fd.get());
    if (!why.empty()) {
      held->client.fd.reset();
      held->client.refusal = std::move(why);
    }
  }
  return held;
}

void clsMain::Update() {
  applied_ = partlyApplied_ = startFailed_ = false;
  stoppedBy_ = 0;
  const std::unique_ptr<Held> held = Hold();
  if (!held->program.fd.valid()) {
    SayProgramFolderRefused(ProgramFolder(), held->program.refusal);
    return;
  }
  if (!held->askerRefusal.empty()) {
    // Nothing, the archive least of all, is looked at for one who asked
    // and cannot be told.
    WriteUpdaterLog(RefusalLine("Client folder", held->clientPath.value_or(ClientProcessPath_),
                                ClientFolderRefusal(held->asker, held->askerRefusal, -1, -1)));
    return;
  }
  // The archive of a user who asked is looked at only as that user (below):
  // whether it is missing or kept from the user is one refusal.
  if (!held->asker && !FileSystem().FileExists(CompressFileName_)) {
    WriteUpdaterLog("Update archive not found: \"" + LoggedName(CompressFileName_) + "\"");
    return;
  }
  // A client folder or an archive another user could change is refused
  // before the client is even ended: nothing at all changes. A client path
  // that names no existing folder is refused, and said, by the update.
  if (held->clientPath && !held->client.fd.valid() && !held->client.missing) {
    WriteUpdaterLog(RefusalLine("Client folder", *held->clientPath, held->client.refusal));
    return;
  }
  held->archive.emplace(CompressFileName_, held->asker, held->program.fd.get());
  if (!held->archive->Refusal().empty()) {
    WriteUpdaterLog(RefusalLine("Update archive", CompressFileName_, held->archive->Refusal()));
    return;
  }
  if (!EndClient(*held)) return;
  UpdateFile(*held);
  Start(*held);
}

bool clsMain::EndClient(const Held& held) {
  if (ClientProcessID_ <= 0) return true;
  // Without a client folder held the client cannot be told from another
  // program, and nothing is applied anyway.
  if (!held.client.fd.valid()) return true;
  for (int pass = 0; pass < kEndClientPasses; ++pass) {
    // Only the client itself is ever ended: an ID that now belongs to
    // another program counts as a client that has gone.
    const auto client = processes_.OpenForTerminate(ClientProcessID_, held.Client(ClientProcessPath_));
    if (!client) continue;
    if (held.asker) {
      // Root's client process, or a third user's, stays, and so does its
      // folder.
      if (const std::string why = EndRefusal(*held.asker, client->Users()); !why.empty()) {
        WriteUpdaterLog("Client process " + std::to_string(ClientProcessID_) + " is not ended: " + why +
                        ": nothing is applied");
        return false;
      }
    }
    if (pass == kEndClientPasses - 1) {
      client->Terminate();
      return true;
    }
    korm::CurrentClock().Sleep(kPause);
  }
  return true;
}

bool clsMain::Extract(const Held& held, int scratch, std::vector<std::string>& withoutUnixMode) {
  // The caller's environment is no setting of root's.
  const std::optional<std::string> password = ArchivePassword(held.asker.has_value());
  if (!password) return false;
  CTKUnrar unrar;
  // Nothing of an archive not made with the update password is named, let
  // alone applied.
  const int archive = held.archive->File();
  if (!unrar.ProveRarFilesAt(CompressFileName_, archive, *password)) return false;
  const bool extracted = unrar.ExtractRarFilesAt(CompressFileName_, archive, scratch, *password);
  withoutUnixMode = unrar.FilesWithoutUnixMode();
  return extracted;
}

void clsMain::UpdateFile() {
  const std::unique_ptr<Held> held = Hold();
  UpdateFile(*held);
}

void clsMain::UpdateFile(Held& held) {
  applied_ = false;
  partlyApplied_ = false;
  stoppedBy_ = 0;
  // From the first file moved to "Finish Update": a signal that would end
  // the run meanwhile is held, so no stop leaves old and new files mixed
  // without the log saying so.
  std::optional<HeldSignals> signals;
  const TrustedFolder& program = held.program;
  if (!program.fd.valid()) {
    SayProgramFolderRefused(ProgramFolder(), program.refusal);
    return;
  }
  WriteUpdaterLog("Begin Update...");
  korm::clsFileSystem& fs = FileSystem();
  const std::optional<std::string> clientFolder = ClientFolder(ClientProcessPath_);
  const TrustedFolder& client = held.client;
  if (clientFolder && !client.fd.valid()) {
    WriteUpdaterLog(RefusalLine("Client folder", *clientFolder, client.refusal));
    WriteUpdaterLog("Finish Update\r\n");
    return;
  }
  // Every file of the update is unpacked on the client's own file system
  // before the first one moves, so the move only renames: a full disk
  // fails the unpacking and changes nothing. Beside the updater when that
  // is one mount with the client's folder, else inside the client's folder.
  const bool besideUpdater = !clientFolder || OnOneMount(program.fd.get(), client.fd.get());
  const int scratchIn = besideUpdater ? program.fd.get() : client.fd.get();
  const char* const scratchName = besideUpdater ? kScratchName : kClientScratch;
  const std::string scratch = fs.BuildPath(besideUpdater ? ProgramFolder() : *clientFolder, scratchName);
  if (clientFolder && FolderWithin(client.fd.get(), scratchIn, scratchName)) {
    // Clearing the scratch folder would delete the client itself.
    WriteUpdaterLog("Client folder lies in the scratch folder: \"" + LoggedName(*clientFolder) + "\"");
    WriteUpdaterLog("Finish Update\r\n");
    return;
  }
  if (!held.archive) held.archive.emplace(CompressFileName_, held.asker, program.fd.get());
  const HeldArchive& archive = *held.archive;
  if (archive.Folder() >= 0 && FolderWithin(archive.Folder(), scratchIn, scratchName)) {
    // Clearing the scratch folder would delete the archive before it is read.
    WriteUpdaterLog("Update archive lies in the scratch folder: \"" + LoggedName(CompressFileName_) + "\"");
    WriteUpdaterLog("Finish Update\r\n");
    return;
  }
  // The scratch folder is made new within the folder held open that holds
  // it and worked in only through its own descriptor; whatever stood at its name
  // (a folder left by a killed run, a link) goes as itself.
  if (const int32_t cleared = korm::RemoveTreeAt(scratchIn, scratchName); cleared != 0) {
    WriteUpdaterLog("Scratch folder not cleared: " + Cause(scratch, cleared));
    WriteUpdaterLog("Finish Update\r\n");
    return;
  }
  korm::FileHandle scratchFolder;
  if (::mkdirat(scratchIn, scratchName, 0700) != 0 ||
      !(scratchFolder = korm::OpenFolderAt(scratchIn, scratchName)).valid()) {
    WriteUpdaterLog("Scratch folder not made: " + Cause(scratch, errno));
    korm::RemoveTreeAt(scratchIn, scratchName);
    WriteUpdaterLog("Finish Update\r\n");
    return;
  }
  // Only the archive read is ever deleted, not a file of the update that
  // the move put at its name, nor one a rename put there meanwhile.
  if (!archive.Refusal().empty()) {
    WriteUpdaterLog(RefusalLine("Update archive", CompressFileName_, archive.Refusal()));
  } else if (std::vector<std::string> withoutUnixMode;
             clientFolder && Extract(held, scratchFolder.get(), withoutUnixMode)) {
    std::string keptAt;
    if (const std::string named = ScratchNamedInside(scratchFolder.get(), client.fd.get()); !named.empty()) {
      // It would be moved into the scratch folder and deleted with it.
      WriteUpdaterLog("Archive entry names the scratch folder: \"" + LoggedName(named) + "\"");
    } else if (const std::string own = OwnFileNamedInside(scratchFolder.get(), client.fd.get(), program.fd.get());
               !own.empty()) {
      // What decides whether the next archive is trusted is no archive's to
      // replace, whatever its encryption.
      WriteUpdaterLog("Archive entry names the updater's own file, which no archive replaces: \"" + LoggedName(own) +
                      "\": nothing is applied");
    } else if (const int32_t owned = KeepReplacedOwners(scratchFolder.get(), client.fd.get(), keptAt); owned != 0) {
      WriteUpdaterLog("Owner and group of a replaced file not kept: " + Cause(scratch + "/" + keptAt, owned));
    } else if (const int32_t kept = KeepReplacedModes(scratchFolder.get(), client.fd.get(), withoutUnixMode, keptAt);
               kept != 0) {
      WriteUpdaterLog("Mode of a replaced file not kept: " + Cause(scratch + "/" + keptAt, kept));
    } else {
      size_t changed = 0;
      const korm::FolderAt from{scratchFolder.get(), scratch};
      const korm::FolderAt into{client.fd.get(), *clientFolder};
      signals.emplace();
      // Said before the first file moves: a run killed during the move
      // (SIGKILL holds for nothing) leaves this as its last line, and the
      // archive, kept, brings the rest the next time.
      WriteUpdaterLog("Moving the update into the client folder: \"" + LoggedName(*clientFolder) + "\"");
      for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        korm::MoveAt move(korm::kFofNoConfirmation, [](const std::string&, int fd, const struct stat& st) {
          return ItemRefusal(fd, st);
        });
        int32_t moved = move.ConflictChildren(from, into);
        const bool foundBeforeMoving = moved != 0;
        if (moved == 0) moved = move.MoveChildren(from, into);
        changed += move.Changed();
        const std::string& failedAt = move.FailedAt();
        if (moved == 0) {
          // The update is in place; an archive left behind is applied again
          // by the next start, so its staying is said.
          switch (archive.Delete()) {
            case HeldArchive::Deleted::kDeleted: break;
            case HeldArchive::Deleted::kGone:
              // Another updater applied the same archive and deleted it.
              WriteUpdaterLog("Update archive already gone: \"" + LoggedName(CompressFileName_) + "\"");
              break;
            case HeldArchive::Deleted::kReplaced:
              WriteUpdaterLog("Update archive replaced by a file of the update, which stays: \"" +
                              LoggedName(CompressFileName_) + "\"");
              break;
            case HeldArchive::Deleted::kFailed:
              WriteUpdaterLog("Update archive not deleted: " + Cause(CompressFileName_, errno));
              break;
          }
          applied_ = true;
          break;
        }
        if (!move.Refusal().empty()) {
          // Another user's item stays whatever the wait.
          WriteUpdaterLog(RefusalLine("Client folder", *clientFolder, "\"" + LoggedName(failedAt) + "\" " + move.Refusal()));
          break;
        }
        if (moved == ENOTDIR && (IsLinkBelow(into, failedAt) || IsLinkBelow(from, failedAt))) {
          // A link the user put in the client's folder stays whatever the
          // wait: the move never goes through it, so no retry can help.
          WriteUpdaterLog("UpdateFild Failed! lngTimes: " + std::to_string(attempt) + ", \"" + LoggedName(failedAt) +
                          "\": is a link, which no update goes through: not retried");
          break;
        }
        if (foundBeforeMoving && (moved == EISDIR || moved == ENOTDIR)) {
          // The move never puts a file in a folder's place nor a folder in
          // a file's (or a FIFO's), so no retry can help.
          WriteUpdaterLog("UpdateFild Failed! lngTimes: " + std::to_string(attempt) + ", " + Cause(failedAt, moved) +
                          (moved == EISDIR ? ", which no file of the update replaces: not retried"
                                           : ", which no folder of the update replaces: not retried"));
          break;
        }
        WriteUpdaterLog("UpdateFild Failed! lngTimes: " + std::to_string(attempt) + ", " + Cause(failedAt, moved));
        // A stop asked for meanwhile ends the move here, between two
        // attempts, with what moved said below.
        if (signals->Take() != 0) break;
        korm::CurrentClock().Sleep(kPause);
      }
      if (!applied_ && changed > 0) {
        // What moved stays moved; the archive, kept, brings the rest.
        partlyApplied_ = true;
        WriteUpdaterLog("Update partly applied (items moved into place before the move failed: " +
                        std::to_string(changed) + "); the archive stays, and the next run applies the rest");
      }
    }
  }
  scratchFolder.reset();
  korm::RemoveTreeAt(scratchIn, scratchName);
  if (signals && (stoppedBy_ = signals->Take()) != 0)
    WriteUpdaterLog(std::string(SignalName(stoppedBy_)) + " came during the move and was held until the move ended: "
                    "the run ends here");
  WriteUpdaterLog("Finish Update\r\n");
  // A signal from here on ends the run as ever.
  signals.reset();
}

void clsMain::Start() {
  const std::unique_ptr<Held> held = Hold();
  Start(*held);
}

void clsMain::NotStarted(const std::string& why) {
  startFailed_ = true;
  WriteUpdaterLog("Client not started: " + why);
}

void clsMain::Start(const Held& held) {
  startFailed_ = false;
  if (StartMainProgram_ != "1") return;
  if (stoppedBy_ != 0) {
    NotStarted(std::string("the run was stopped by ") + SignalName(stoppedBy_));
    return;
  }
  // The path's own fault was said by the update.
  if (!held.clientPath || held.clientName.empty() || held.clientName == "." || held.clientName == "..") {
    startFailed_ = true;
    return;
  }
  // Never a program another user could have changed, and never with more
  // rights than the user who asked for the update.
  if (!held.client.fd.valid()) {
    NotStarted(held.client.missing ? Cause(ClientProcessPath_, ENOENT) : held.client.refusal);
    return;
  }
  const korm::FileHandle program(
      ::openat(held.client.fd.get(), held.clientName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!program.valid() || ::fstat(program.get(), &st) != 0) {
    NotStarted(Cause(ClientProcessPath_, errno));
    return;
  }
  if (const std::string why = ProgramRefusal(program.get(), st); !why.empty()) {
    NotStarted("\"" + LoggedName(ClientProcessPath_) + "\" " + why);
    return;
  }
  std::string refusal;
  UserWhoAsked(refusal);
  if (!refusal.empty()) {
    NotStarted(refusal);
    return;
  }
  if (const int32_t error =
          processes_.Start(held.Client(ClientProcessPath_), {"/i:" + std::to_string(processes_.CurrentProcessId())});
      error != 0)
    NotStarted(Cause(ClientProcessPath_, error));
}

}  // namespace tarnex
