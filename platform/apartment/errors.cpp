#include "platform/apartment/errors.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <string>

namespace apt {
namespace {

// The runtime's "Out of memory".
constexpr int32_t kErrOutOfMemory = 7;

// Made before any work runs. Its texts are short enough to be held within
// the strings themselves, so a copy takes no memory: a failed allocation is
// told without one.
const com::ComError g_outOfMemory(kErrOutOfMemory, "Apartment", "Out of memory");

std::mutex g_handlerMutex;
UnhandledErrorHandler g_handler;

void WriteToStderr(const com::ComError& error) {
  std::fprintf(stderr, "apartment: unhandled error %d (%s): %s\n", static_cast<int>(error.Number()),
               error.Source().c_str(), error.Description().c_str());
}

}  // namespace

com::ComError DisconnectedError() {
  try {
    return com::ComError(kErrDisconnected, "Apartment", "The object invoked has disconnected from its clients.");
  } catch (...) {
    // A dropped call's caller hears of it even when there is no memory to say why.
    return g_outOfMemory;
  }
}

const com::ComError& OutOfMemoryError() noexcept { return g_outOfMemory; }

com::ComError ToComError(const std::exception_ptr& error) {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const com::ComError& e) {
      return e;
    } catch (const std::bad_alloc&) {
      // Said as what it is: memory this process may take ran out.
      return g_outOfMemory;
    } catch (const std::exception& e) {
      const std::string text = e.what();
      return com::ComError(kErrUnspecified, "Apartment", text.empty() ? "Unspecified error" : text);
    } catch (...) {
      return com::ComError(kErrUnspecified, "Apartment", "Unspecified error");
    }
  } catch (...) {
    // Keeping the text took memory there was none of.
    return g_outOfMemory;
  }
}

void SetUnhandledErrorHandler(UnhandledErrorHandler handler) {
  std::lock_guard lock(g_handlerMutex);
  g_handler = std::move(handler);
}

void ReportUnhandled(const com::ComError& error) noexcept {
  try {
    UnhandledErrorHandler handler;
    {
      std::lock_guard lock(g_handlerMutex);
      handler = g_handler;
    }
    if (handler) {
      handler(error);
    } else {
      WriteToStderr(error);
    }
  } catch (...) {
    // The handler itself failed; there is nowhere further to send it.
    WriteToStderr(error);
  }
}

}  // namespace apt
