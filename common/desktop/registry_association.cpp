// clsRegistry: registering a program as the handler of a file extension.

#include "common/desktop/registry.h"
#include "common/desktop/registry_xdg.h"
#include "platform/com/error.h"

namespace korm {
namespace {

constexpr const char* kErrorSource = "KormCommon.cRegistry";

std::string QuotedProgram(std::string path) {
  const std::size_t first = path.find_first_not_of(' ');
  if (first == std::string::npos) {
    path.clear();
  } else {
    path = path.substr(first, path.find_last_not_of(' ') - first + 1);
  }
  if (!path.starts_with('"')) path = '"' + path;
  if (path.size() < 2 || !path.ends_with('"')) path += '"';
  return path;
}

std::string Unquoted(const std::string& quoted) { return quoted.substr(1, quoted.size() - 2); }

}  // namespace

void clsRegistry::WriteBothRoots(const std::string& text) {
  classKey_ = HKEY_CLASSES_ROOT;
  Value(text);
  classKey_ = HKEY_LOCAL_MACHINE;
  const std::string section = sectionKey_;
  sectionKey_ = "SOFTWARE\\Classes\\" + section;
  try {
    Value(text);
  } catch (...) {
    sectionKey_ = section;
    throw;
  }
  sectionKey_ = section;
}

void clsRegistry::CreateEXEAssociation(const std::string& sExePath, const std::string& sClassName,
                                       const std::string& sClassDescription, const std::string& sAssociation,
                                       const std::string& sOpenMenuText, bool bSupportPrint,
                                       const std::string& sPrintMenuText, bool bSupportNew,
                                       const std::string& sNewMenuText, bool bSupportInstall,
                                       const std::string& sInstallMenuText, int32_t lDefaultIconIndex) {
  const std::string p = QuotedProgram(sExePath);
  const std::string& c = sClassName;
  valueType_ = REG_SZ;
  valueKey_.clear();
  const auto put = [this](const std::string& key, const std::string& text) {
    sectionKey_ = key;
    WriteBothRoots(text);
  };
  const auto orDefault = [](const std::string& text, const std::string& fallback) {
    return text.empty() ? fallback : text;
  };

  XdgAssociation xdg{Unquoted(p), c, sClassDescription, sAssociation, orDefault(sOpenMenuText, "&Open"), {}};
  put("." + sAssociation, c);
  put(c, sClassDescription);
  put(c + "\\shell\\open", xdg.openMenuText);
  put(c + "\\shell\\open\\command", p + " \"%1\"");
  const auto verb = [&](const char* id, const std::string& text, const char* option) {
    put(c + "\\shell\\" + id, text);
    put(c + "\\shell\\" + id + "\\command", p + " " + option + " \"%1\"");
    xdg.verbs.push_back({id, text, option});
  };
  if (bSupportPrint) verb("print", orDefault(sPrintMenuText, "&Print"), "/p");
  if (bSupportInstall) verb("add", orDefault(sInstallMenuText, "&Install " + sAssociation), "/a");
  if (bSupportNew) verb("new", orDefault(sNewMenuText, "&New"), "/n");
  if (lDefaultIconIndex >= 0) put(c + "\\DefaultIcon", p + "," + std::to_string(lDefaultIconIndex));

  WriteXdgAssociation(xdg);
}

void clsRegistry::CreateAdditionalEXEAssociations(const std::string& sClassName, const com::VariantArray& vItems) {
  const std::size_t n = vItems.size();
  if (n == 0 || n % 3 != 0) {
    com::Raise(static_cast<int32_t>(0x800469ACu), kErrorSource,
               "Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command");
  }
  // The class is looked for where the association wrote it for every
  // reader: under the classes root, whatever root the cursor was left on.
  classKey_ = HKEY_CLASSES_ROOT;
  sectionKey_ = sClassName;
  if (!KeyExists()) {
    com::Raise(static_cast<int32_t>(0x800469ADu), kErrorSource,
               "Error - attempt to create additional associations before class defined.");
  }
  for (std::size_t i = 0; i + 2 < n; i += 3) {
    valueType_ = REG_SZ;
    valueKey_.clear();
    const auto put = [this](const std::string& key, const com::Variant& item) {
      try {
        sectionKey_ = key;
        WriteBothRoots(item.ToString());
      } catch (const com::ComError&) {
      }
    };
    std::string verb;
    try {
      verb = vItems[i].ToString();
    } catch (const com::ComError&) {
      continue;
    }
    put(sClassName + "\\shell\\" + verb, vItems[i + 1]);
    put(sClassName + "\\shell\\" + verb + "\\command", vItems[i + 2]);
  }
}

}  // namespace korm
