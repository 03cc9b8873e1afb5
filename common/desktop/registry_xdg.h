#pragma once
// A program's file association as freedesktop entries: a MIME type for the
// extension (a shared-mime-info package in $XDG_DATA_HOME/mime), a desktop
// entry that opens it ($XDG_DATA_HOME/applications) and the default handler
// in $XDG_CONFIG_HOME/mimeapps.list.

#include <string>
#include <vector>

namespace korm {

struct XdgVerb {
  std::string id;        // desktop action name: "print", "new", "add"
  std::string menuText;  // "&Print"
  std::string option;    // the program's switch for the verb: "/p"
};

struct XdgAssociation {
  std::string exePath;  // unquoted
  std::string className;
  std::string description;
  std::string extension;  // without the leading point
  std::string openMenuText;
  std::vector<XdgVerb> verbs;
};

// The MIME type and desktop file name made for a class ("application/x-<class>",
// "<class>.desktop"); empty when the class name gives no usable name.
std::string XdgMimeType(const std::string& className);
std::string XdgDesktopFileName(const std::string& className);

// Writes the entries; false when one of them could not be written.
bool WriteXdgAssociation(const XdgAssociation& association);

}  // namespace korm
