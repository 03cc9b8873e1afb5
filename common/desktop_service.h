#pragma once
// The desktop behind the context object's clipboard and window-message
// members. The common library does not know the window system: the desktop
// helper library installs its implementation; until then the clipboard
// cannot be opened and no window can be watched.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/subclass.h"

namespace korm {

class DesktopService {
 public:
  virtual ~DesktopService() = default;
  virtual bool ClipCopyFiles(const std::vector<std::string>& Files, int32_t lngEffect) = 0;
  virtual bool ClipboardSetText(const std::string& strVal) = 0;
  virtual int32_t ClipPasteFiles(std::vector<std::string>& Files, int32_t& dropEffect) = 0;
  virtual void AttachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) = 0;
  virtual void DetachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) = 0;
};

// The service in force for the process; nullptr when none is installed.
std::shared_ptr<DesktopService> CurrentDesktopService();
// nullptr removes the service.
void SetDesktopService(std::shared_ptr<DesktopService> service);

}  // namespace korm
