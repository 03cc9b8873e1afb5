// The failure log of window subclassing; the context object uses it too
// when no desktop is installed.

#include <string>
#include <string_view>

#include "common/common_main.h"
#include "common/subclass.h"
#include "platform/com/error.h"

namespace korm::modSubclass {

void ErrRaise(int32_t code) {
  const char* message = "";
  switch (code) {
    case 13081: message = "Can't subclass window"; break;
    case 13082: message = "Message already handled by another class"; break;
    case 13083: message = "Invalid window"; break;
    case 13084: message = "Can't modify external window"; break;
    default: break;
  }
  const CommonMainRef ctx = CurrentContext();
  if (!ctx) com::Raise(com::kErrObjectNotSet);
  const std::string text = std::string("KormCommon.WindowProc: ") + message;
  ctx->WriteLog(ctx->GetErrString1(text, "ErrRaise", "modSubclass"), std::string_view{}, true);
}

}  // namespace korm::modSubclass
