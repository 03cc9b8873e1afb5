#pragma once
// clsRegistry: typed access to this system's registry store, used like a
// cursor: set the root, key path, value name and type, then call an
// operation. Also registers a program as the handler of a file extension,
// in the registry and as freedesktop MIME and desktop entries.

#include <cstdint>
#include <string>
#include <vector>

#include "common/desktop/registry_store.h"
#include "platform/com/variant.h"

namespace korm {

enum ERegistryClassConstants : uint32_t {
  HKEY_CLASSES_ROOT = 0x80000000u,
  HKEY_CURRENT_USER = 0x80000001u,
  HKEY_LOCAL_MACHINE = 0x80000002u,
  HKEY_USERS = 0x80000003u,
};

enum ERegistryValueTypes : int32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_DWORD_LITTLE_ENDIAN = 4,
  REG_DWORD_BIG_ENDIAN = 5,
  REG_LINK = 6,
  REG_MULTI_SZ = 7,
  REG_RESOURCE_LIST = 8,
  REG_FULL_RESOURCE_DESCRIPTOR = 9,
  REG_RESOURCE_REQUIREMENTS_LIST = 10,
};

class clsRegistry {
 public:
  // The user's store (RegistryStore::DefaultPath at creation).
  clsRegistry();
  explicit clsRegistry(RegistryStore store) : store_(std::move(store)) {}

  const std::string& Machine() const { return machine_; }
  void Machine(const std::string& value);
  bool KeyExists() const;
  bool CreateKey();
  bool DeleteKey();
  bool DeleteValue();
  // Read: Default when the value cannot be read. Write: by ValueType.
  com::Variant Value();
  void Value(const com::Variant& v);
  // The names, in order; iKeyCount their number.
  bool EnumerateValues(std::vector<std::string>& sKeyNames, int32_t& iKeyCount) const;
  bool EnumerateSections(std::vector<std::string>& sSect, int32_t& iSectCount) const;
  void CreateEXEAssociation(const std::string& sExePath, const std::string& sClassName,
                            const std::string& sClassDescription, const std::string& sAssociation,
                            const std::string& sOpenMenuText = "&Open", bool bSupportPrint = false,
                            const std::string& sPrintMenuText = "&Print", bool bSupportNew = false,
                            const std::string& sNewMenuText = "&New", bool bSupportInstall = false,
                            const std::string& sInstallMenuText = "", int32_t lDefaultIconIndex = -1);
  // vItems: name, menu text and command line of each further verb.
  void CreateAdditionalEXEAssociations(const std::string& sClassName, const com::VariantArray& vItems);
  ERegistryValueTypes ValueType() const { return valueType_; }
  void ValueType(ERegistryValueTypes value) { valueType_ = value; }
  ERegistryClassConstants ClassKey() const { return classKey_; }
  void ClassKey(ERegistryClassConstants value) { classKey_ = value; }
  const std::string& SectionKey() const { return sectionKey_; }
  void SectionKey(const std::string& value) { sectionKey_ = value; }
  const std::string& ValueKey() const { return valueKey_; }
  void ValueKey(const std::string& value) { valueKey_ = value; }
  com::Variant ValueEx(ERegistryClassConstants& ClassKey, std::string& SectionKey, std::string& ValueKey,
                       ERegistryValueTypes& ValueType, com::Variant& Default);
  void ValueEx(ERegistryClassConstants& ClassKey, std::string& SectionKey, std::string& ValueKey,
               ERegistryValueTypes& ValueType, com::Variant& Default, const com::Variant& v);
  const com::Variant& Default() const { return default_; }
  void Default(const com::Variant& value) { default_ = value; }

 private:
  void WriteBothRoots(const std::string& text);
  [[noreturn]] void Fail(int32_t number, const std::string& description) const;
  std::string SetValueText(const com::Variant& v) const;

  RegistryStore store_;
  ERegistryClassConstants classKey_ = static_cast<ERegistryClassConstants>(0);
  std::string sectionKey_;
  std::string valueKey_;
  com::Variant default_;
  ERegistryValueTypes valueType_ = REG_NONE;
  std::string machine_;
};

}  // namespace korm
