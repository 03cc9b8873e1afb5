#include "platform/pdf/podofo_guard.h"

#include <openssl/provider.h>

#include <mutex>

namespace pdf::detail {

std::string Describe(const PoDoFo::PdfError& error) {
  const char* message = PoDoFo::PdfError::ErrorMessage(error.GetError());
  std::string text = message != nullptr && *message != '\0' ? message : error.what();
  // The innermost frame carries the detail PoDoFo attached, if any.
  const PoDoFo::TDequeErrorInfo& stack = error.GetCallstack();
  if (!stack.empty() && !stack.front().GetInformation().empty()) text += " (" + stack.front().GetInformation() + ")";
  return text;
}

void InitLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    // PDFs encrypted with RC4 or 128-bit AES (an owner password is common on
    // patent office documents) need RC4 and MD5 in PoDoFo's OpenSSL calls;
    // OpenSSL 3 keeps RC4 in its legacy provider. Loading any provider stops
    // the default one loading by itself, so both are loaded. Without the
    // legacy module such files fail to load with a clear error.
    struct Providers {
      OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
      OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
      // Runs before OpenSSL's own clean-up, which was registered earlier.
      ~Providers() {
        if (legacy != nullptr) OSSL_PROVIDER_unload(legacy);
        if (standard != nullptr) OSSL_PROVIDER_unload(standard);
      }
    };
    static const Providers providers;
    PoDoFo::PdfError::EnableLogging(false);
    PoDoFo::PdfError::EnableDebug(false);
  });
}

}  // namespace pdf::detail
