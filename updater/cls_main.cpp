#include "updater/cls_main.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include "common/clock.h"
#include "updater/archive_password.h"
#include "updater/client_folder.h"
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

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// What a name holds: its device and inode (of a link, the link itself).
std::optional<std::pair<dev_t, ino_t>> HeldBy(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return std::pair{st.st_dev, st.st_ino};
}

}  // namespace

void clsMain::Update() {
  applied_ = false;
  if (!FileSystem().FileExists(CompressFileName_)) {
    WriteUpdaterLog("Update archive not found: \"" + LoggedName(CompressFileName_) + "\"");
    return;
  }
  EndClient();
  UpdateFile();
  Start();
}

void clsMain::EndClient() {
  if (ClientProcessID_ <= 0) return;
  for (int pass = 0; pass < kEndClientPasses; ++pass) {
    // Only the client itself is ever ended: an ID that now belongs to
    // another program counts as a client that has gone.
    const auto client = processes_.OpenForTerminate(ClientProcessID_, ClientProcessPath_);
    if (!client) continue;
    if (pass == kEndClientPasses - 1) {
      client->Terminate();
      return;
    }
    korm::CurrentClock().Sleep(kPause);
  }
}

bool clsMain::Extract(const std::string& scratch) {
  const std::optional<std::string> password = ArchivePassword();
  if (!password) return false;
  CTKUnrar unrar;
  return unrar.ExtractRarFiles(CompressFileName_, scratch, *password);
}

void clsMain::UpdateFile() {
  applied_ = false;
  WriteUpdaterLog("Begin Update...");
  korm::clsFileSystem& fs = FileSystem();
  const std::string scratch = fs.BuildPath(ProgramFolder(), "Update");
  const std::optional<std::string> clientFolder = ClientFolder(ClientProcessPath_);
  if (clientFolder && FolderWithin(*clientFolder, scratch)) {
    // Clearing the scratch folder would delete the client itself.
    WriteUpdaterLog("Client folder lies in the scratch folder: \"" + LoggedName(*clientFolder) + "\"");
    WriteUpdaterLog("Finish Update\r\n");
    return;
  }
  if (FolderWithin(CompressFileName_, scratch)) {
    // Clearing the scratch folder would delete the archive before it is read.
    WriteUpdaterLog("Update archive lies in the scratch folder: \"" + LoggedName(CompressFileName_) + "\"");
    WriteUpdaterLog("Finish Update\r\n");
    return;
  }
  if (fs.FolderExists(scratch)) fs.DeleteFolder(scratch, false, false);
  fs.CreateFolder(scratch);
  // Only the archive read is ever deleted, not a file of the update that
  // the move put at its name.
  const auto archive = HeldBy(CompressFileName_);
  if (clientFolder && Extract(scratch)) {
    if (const std::string named = ScratchNamedInside(scratch, *clientFolder); !named.empty()) {
      // It would be moved into the scratch folder and deleted with it.
      WriteUpdaterLog("Archive entry names the scratch folder: \"" + LoggedName(named) + "\"");
    } else {
      for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        std::string failedAt;
        const int32_t moved = fs.MoveFolder(fs.BuildPath(scratch, "*"), *clientFolder, true, true, &failedAt);
        if (moved == 0) {
          // The update is in place; an archive left behind is applied again
          // by the next start, so its staying is said.
          const auto now = HeldBy(CompressFileName_);
          if (!now)
            // Another updater applied the same archive and deleted it.
            WriteUpdaterLog("Update archive already gone: \"" + LoggedName(CompressFileName_) + "\"");
          else if (now != archive)
            WriteUpdaterLog("Update archive replaced by a file of the update, which stays: \"" +
                            LoggedName(CompressFileName_) + "\"");
          else if (const int32_t deleted = fs.DeleteFile(CompressFileName_, false, true); deleted != 0)
            WriteUpdaterLog("Update archive not deleted: " + Cause(CompressFileName_, deleted));
          applied_ = true;
          break;
        }
        if (moved == ENOTDIR && IsLink(failedAt)) {
          // A link the user put in the client's folder stays whatever the
          // wait: the move never goes through it, so no retry can help.
          WriteUpdaterLog("UpdateFild Failed! lngTimes: " + std::to_string(attempt) + ", \"" + LoggedName(failedAt) +
                          "\": is a link, which no update goes through: not retried");
          break;
        }
        WriteUpdaterLog("UpdateFild Failed! lngTimes: " + std::to_string(attempt) + ", " + Cause(failedAt, moved));
        korm::CurrentClock().Sleep(kPause);
      }
    }
  }
  fs.DeleteFolder(scratch, false, false);
  WriteUpdaterLog("Finish Update\r\n");
}

void clsMain::Start() {
  if (StartMainProgram_ != "1" || !FileSystem().FileExists(ClientProcessPath_)) return;
  processes_.Start(ClientProcessPath_, {"/i:" + std::to_string(processes_.CurrentProcessId())});
}

}  // namespace tarnex
