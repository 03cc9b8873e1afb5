// Reading the desktop's settings: the X server named by DISPLAY and fontconfig.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>

#include <climits>
#include <memory>
#include <string>

#include "common/desktop/desktop_settings.h"
#include "common/desktop/x11_connection.h"

namespace korm {
namespace {

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// The property of the running settings manager of the default screen.
std::vector<uint8_t> ReadXSettings(x11::Connection& connection) {
  ::Display* d = connection.get();
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(d));
  const Window owner = XGetSelectionOwner(d, connection.Intern(selection.c_str()));
  if (owner == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<uint8_t> bytes;
  const Atom property = connection.Intern("_XSETTINGS_SETTINGS");
  if (XGetWindowProperty(d, owner, property, 0, LONG_MAX / 4, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8) {
    bytes.assign(data, data + count);
  }
  if (data) XFree(data);
  return bytes;
}

void ReadFontconfig(DesktopSettings& settings) {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
  if (!pattern) return;
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  // A size here is one the configuration sets; the library's own default
  // (added below) is no word of the desktop's.
  double size = 0;
  if (FcPatternGetDouble(pattern.get(), FC_SIZE, 0, &size) == FcResultMatch && size > 0) {
    settings.fontconfigPoints = size;
  }
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* family = nullptr;
  if (match && FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch && family) {
    settings.fontconfigFamily = reinterpret_cast<const char*>(family);
  }
}

}  // namespace

DesktopSettings ReadDesktopSettings() {
  DesktopSettings settings;
  if (auto connection = x11::Connection::Open()) {
    if (const char* resources = XResourceManagerString(connection->get())) settings.resources = resources;
    settings.xsettings = ReadXSettings(*connection);
  }
  ReadFontconfig(settings);
  return settings;
}

}  // namespace korm
