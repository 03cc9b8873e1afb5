#pragma once
// clsMain: one update run: end the client, apply the archive to the
// client's folder, start the client again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "updater/process_service.h"

namespace tarnex {

class clsMain {
 public:
  explicit clsMain(ProcessService& processes = SystemProcesses()) : processes_(processes) {}

  // "1" starts the client again at the end.
  const std::string& StartMainProgram() const { return StartMainProgram_; }
  void StartMainProgram(std::string value) { StartMainProgram_ = std::move(value); }
  const std::string& CompressFileName() const { return CompressFileName_; }
  void CompressFileName(std::string value) { CompressFileName_ = std::move(value); }
  const std::string& ClientProcessPath() const { return ClientProcessPath_; }
  void ClientProcessPath(std::string value) { ClientProcessPath_ = std::move(value); }
  int32_t ClientProcessID() const { return ClientProcessID_; }
  void ClientProcessID(int32_t value) { ClientProcessID_ = value; }

  // Only a log line when the archive does not exist; else EndClient,
  // UpdateFile and Start, each whatever the one before did.
  void Update();
  // Extracts the archive into the scratch folder and moves its content over
  // the client's folder; the archive goes only after a successful move.
  void UpdateFile();
  // Starts the client with "/i:" and the updater's own process ID.
  void Start();
  // Whether the last Update or UpdateFile moved the archive's files into
  // place (and deleted the archive).
  bool Applied() const { return applied_; }
  // Whether the last update moved part of the archive's files into place
  // before it failed (the archive stays; the next run completes it).
  bool PartlyApplied() const { return partlyApplied_; }
  // Whether the last start was asked for and could not happen.
  bool StartFailed() const { return startFailed_; }

 private:
  // The folders and the archive one run works through, each reached once.
  struct Held;
  std::unique_ptr<Held> Hold() const;
  // False, with the reason logged, when the process named may not be
  // ended: then nothing is applied.
  bool EndClient(const Held& held);
  void UpdateFile(Held& held);
  void Start(const Held& held);
  // Extracts into the scratch folder once the archive showed it was made
  // with the update password; false when anything failed. The files made
  // from entries without a Unix mode are named in `withoutUnixMode`.
  bool Extract(const Held& held, int scratch, std::vector<std::string>& withoutUnixMode);
  void NotStarted(const std::string& why);

  ProcessService& processes_;
  std::string StartMainProgram_;
  std::string CompressFileName_;
  std::string ClientProcessPath_;
  int32_t ClientProcessID_ = 0;
  bool applied_ = false;
  bool partlyApplied_ = false;
  bool startFailed_ = false;
  // The signal held during the last update's move, which ends the run once
  // the move is done (no client is started); 0 when none came.
  int stoppedBy_ = 0;
};

}  // namespace tarnex
