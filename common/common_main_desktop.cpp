// The context object's clipboard and window-message members: passed through
// unchanged to the installed desktop. Without one there is no clipboard
// (False, 0) and no window: an attachment logs that the window is invalid, a
// detachment does nothing, as for any window that does not exist.

#include "common/common_main.h"
#include "common/desktop_service.h"

namespace korm {

bool clsCommonMain::clipCopyFiles(const std::vector<std::string>& Files, int32_t lngEffect) {
  const auto desktop = CurrentDesktopService();
  return desktop && desktop->ClipCopyFiles(Files, lngEffect);
}

bool clsCommonMain::ClipboardSetText(const std::string& strVal) {
  const auto desktop = CurrentDesktopService();
  return desktop && desktop->ClipboardSetText(strVal);
}

int32_t clsCommonMain::clipPasteFiles(std::vector<std::string>& Files, int32_t& dropEffect) {
  const auto desktop = CurrentDesktopService();
  return desktop ? desktop->ClipPasteFiles(Files, dropEffect) : 0;
}

void clsCommonMain::AttachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) {
  if (const auto desktop = CurrentDesktopService()) {
    desktop->AttachMessage(iwp, hwnd, iMsg);
  } else {
    modSubclass::ErrRaise(13083);
  }
}

void clsCommonMain::DetachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) {
  if (const auto desktop = CurrentDesktopService()) desktop->DetachMessage(iwp, hwnd, iMsg);
}

}  // namespace korm
