#pragma once
// The boundary between PoDoFo and the rest of the system: library errors
// become ComErrors with the operation's name and the library's reason.

#include <podofo.h>

#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/error.h"

namespace pdf::detail {

// PoDoFo's text for an error, e.g. "The file content is broken.".
std::string Describe(const PoDoFo::PdfError& error);

// Once per process: turns off PoDoFo's console output and
// makes the ciphers of older PDF encryption available. Safe to call often.
void InitLibraries();

// The runtime's "Out of memory".
inline constexpr int32_t kErrOutOfMemory = 7;

// Runs f; a PoDoFo error or a standard exception other than a ComError
// becomes ComError(number, source, context + ": " + reason). Memory that
// ran out, PoDoFo's or ours, is error 7 whatever number was asked for, so
// that callers can name it.
template <class F>
decltype(auto) Guard(std::string_view source, int32_t number, std::string_view context, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const com::ComError&) {
    throw;
  } catch (const PoDoFo::PdfError& e) {
    if (e.GetError() == PoDoFo::ePdfError_OutOfMemory)
      com::Raise(kErrOutOfMemory, std::string(source), std::string(context) + ": out of memory");
    com::Raise(number, std::string(source), std::string(context) + ": " + Describe(e));
  } catch (const std::bad_alloc&) {
    com::Raise(kErrOutOfMemory, std::string(source), std::string(context) + ": out of memory");
  } catch (const std::exception& e) {
    com::Raise(number, std::string(source), std::string(context) + ": " + e.what());
  }
}

}  // namespace pdf::detail
