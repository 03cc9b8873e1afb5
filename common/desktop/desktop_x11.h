#pragma once
// Puts the X11 desktop behind the context object's clipboard and
// window-message members, and behind window subclassing.

#include "common/desktop/x11_windows.h"

namespace korm {

// Opens the process's X11 window layer (DISPLAY) and installs it with the
// clipboard as the desktop; nullptr (and nothing installed) when no X server
// can be reached. The layer stays installed for the life of the process.
x11::Windows* InstallDesktop();

}  // namespace korm
