#include "platform/db/errors.h"

#include <atomic>

#include "platform/com/error.h"

namespace db {
namespace {

std::atomic<uint64_t> g_serverAwayFailures{0};

std::string FirstDescription(const std::vector<Error>& records) {
  return records.empty() ? std::string("database error") : records.front().Description;
}

const char* LayerText(int32_t number) {
  switch (number) {
    case kErrInvalidArgument:
      return "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.";
    case kErrNoCurrentRecord:
      return "Either BOF or EOF is True, or the current record has been deleted.";
    case kErrItemNotFound:
      return "Item cannot be found in the collection corresponding to the requested name or ordinal.";
    case kErrObjectClosed:
      return "Operation is not allowed when the object is closed.";
    case kErrObjectOpen:
      return "Operation is not allowed when the object is open.";
    case kErrProviderNotFound:
      return "Provider cannot be found. It may not be properly installed.";
    case kErrNoTransaction:
      return "No transaction is active.";
    case kErrTransactionOpen:
      return "Only one transaction can be active on this connection.";
    default:
      return "Database access error.";
  }
}

}  // namespace

ProviderError::ProviderError(std::vector<Error> records)
    : std::runtime_error(FirstDescription(records)), records_(std::move(records)) {}

void RaiseLayerError(int32_t number, const std::string& source, const std::string& detail) {
  std::string text = LayerText(number);
  if (!detail.empty()) text += " (" + detail + ")";
  com::Raise(number, source, text);
}

void CountServerAwayFailure() { ++g_serverAwayFailures; }

uint64_t ServerAwayFailures() { return g_serverAwayFailures.load(); }

}  // namespace db
