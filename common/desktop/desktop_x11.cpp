#include "common/desktop/desktop_x11.h"

#include <memory>
#include <mutex>

#include "common/desktop/clipboard_files.h"
#include "common/desktop/subclass_module.h"
#include "common/desktop_service.h"

namespace korm {
namespace {

class X11Desktop final : public DesktopService {
 public:
  bool ClipCopyFiles(const std::vector<std::string>& Files, int32_t lngEffect) override {
    return modClipFileCopy::ClipCopyFiles(Files, lngEffect);
  }
  bool ClipboardSetText(const std::string& strVal) override { return modClipFileCopy::ClipboardSetText(strVal); }
  int32_t ClipPasteFiles(std::vector<std::string>& Files, int32_t& dropEffect) override {
    return modClipFileCopy::ClipPasteFiles(Files, dropEffect);
  }
  void AttachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) override {
    modSubclass::AttachMessage(iwp, hwnd, iMsg);
  }
  void DetachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) override {
    modSubclass::DetachMessage(iwp, hwnd, iMsg);
  }
};

}  // namespace

x11::Windows* InstallDesktop() {
  static std::mutex mutex;
  static std::unique_ptr<x11::Windows> windows;
  std::lock_guard lock(mutex);
  if (!windows) {
    windows = x11::Windows::Open();
    if (!windows) return nullptr;
  }
  SetWindowSystem(windows.get());
  SetDesktopService(std::make_shared<X11Desktop>());
  return windows.get();
}

}  // namespace korm
