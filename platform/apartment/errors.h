#pragma once
// Errors of calls between apartments, and where errors go that no caller
// waits for.

#include <cstdint>
#include <exception>
#include <functional>

#include "platform/com/error.h"

namespace apt {

// The object's apartment no longer takes calls: it was released or has ended.
inline constexpr int32_t kErrDisconnected = static_cast<int32_t>(0x80010108u);
// A call failed with something that was not a ComError.
inline constexpr int32_t kErrUnspecified = static_cast<int32_t>(0x80004005u);

com::ComError DisconnectedError();

// Error 7 ("Out of memory"), made before any work runs: naming it takes no memory.
const com::ComError& OutOfMemoryError() noexcept;

// The error a caller sees for a failed call: a ComError as it was thrown, a
// failed allocation as error 7 ("Out of memory"), anything else as
// kErrUnspecified with the exception's text. Never raises: when keeping the
// error takes memory there is none of, it is error 7, made beforehand.
com::ComError ToComError(const std::exception_ptr& error);

// Errors of posted tasks and timer callbacks have no caller to go back to;
// they go to this handler (by default one line on stderr). It may be called
// on any apartment's thread at once. An empty handler restores the default.
using UnhandledErrorHandler = std::function<void(const com::ComError&)>;
void SetUnhandledErrorHandler(UnhandledErrorHandler handler);
void ReportUnhandled(const com::ComError& error) noexcept;

}  // namespace apt
