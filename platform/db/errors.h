#pragma once
// Error numbers and the provider error records of the database access layer.
// A failing provider call fills the connection's error list and raises the
// first record as a com::ComError; misuse of the layer itself (closed
// objects, no current record, unknown field) raises the layer's own numbers.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace db {

// Provider errors (the OLE DB numbers a client of the original saw).
inline constexpr int32_t kErrUnspecified = static_cast<int32_t>(0x80004005u);      // open refused, engine failure
inline constexpr int32_t kErrCommand = static_cast<int32_t>(0x80040E14u);          // statement failed
inline constexpr int32_t kErrIntegrity = static_cast<int32_t>(0x80040E2Fu);        // constraint violated
// The wait for a row another session holds passed its bound.
inline constexpr int32_t kErrLockWait = static_cast<int32_t>(0x80040E31u);
inline constexpr int32_t kErrNoTransaction = static_cast<int32_t>(0x8004D00Eu);    // commit/rollback without begin
inline constexpr int32_t kErrTransactionOpen = static_cast<int32_t>(0x8004D013u);  // begin inside a transaction

// The layer's own errors.
inline constexpr int32_t kErrInvalidArgument = static_cast<int32_t>(0x800A0BB9u);   // 3001
inline constexpr int32_t kErrNoCurrentRecord = static_cast<int32_t>(0x800A0BCDu);   // 3021
inline constexpr int32_t kErrItemNotFound = static_cast<int32_t>(0x800A0CC1u);      // 3265
inline constexpr int32_t kErrObjectClosed = static_cast<int32_t>(0x800A0E78u);      // 3704
inline constexpr int32_t kErrObjectOpen = static_cast<int32_t>(0x800A0E79u);        // 3705
inline constexpr int32_t kErrProviderNotFound = static_cast<int32_t>(0x800A0E7Au);  // 3706

// One entry of a connection's error list.
struct Error {
  int32_t Number = 0;
  int32_t NativeError = 0;
  std::string Description;
  std::string Source;
  std::string SQLState;
  // The server did not answer or went away (not a refusal): one that comes
  // back may take the same request.
  bool ServerAway = false;
  // The request never left whole for the server: sending it again cannot
  // make it run twice.
  bool NotSent = false;
  // The call waited its own time-out and heard nothing in time (a read, a
  // write or a connect): the server was silent. A server away without it
  // answered, if only by ending the session (a KILL, a restart).
  bool TimedOut = false;
};

// Thrown by backends; the connection turns it into its error list.
class ProviderError : public std::runtime_error {
 public:
  explicit ProviderError(std::vector<Error> records);
  const std::vector<Error>& Records() const noexcept { return records_; }
  // Whether its first record says the server did not answer or went away.
  bool ServerAway() const noexcept { return !records_.empty() && records_.front().ServerAway; }

 private:
  std::vector<Error> records_;
};

// Counts a call that failed because its server did not answer or went
// away (an error marked ServerAway reached the caller), and how many did in
// this process so far: work that met one was cut by the server's absence,
// which is not the work's own fault.
void CountServerAwayFailure();
uint64_t ServerAwayFailures();

// Raises one of the layer's own errors with its standard text.
[[noreturn]] void RaiseLayerError(int32_t number, const std::string& source, const std::string& detail = {});

}  // namespace db
