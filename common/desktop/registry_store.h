#pragma once
// The registry of this system on Linux: one file per user holding the keys
// and typed values of every root. Names of keys and values compare without
// regard to case and keep the case they were created with. Every change is
// read, applied and written back whole (through a temporary file and a
// rename) under a lock on the file, so programs sharing it never see half a
// write.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korm {

struct RegistryData {
  int32_t type = 0;
  std::vector<uint8_t> bytes;
};

class RegistryStore {
 public:
  explicit RegistryStore(std::filesystem::path file) : file_(std::move(file)) {}
  // $XDG_CONFIG_HOME/korm/registry.json (~/.config when XDG_CONFIG_HOME is not set).
  static std::filesystem::path DefaultPath();

  const std::filesystem::path& File() const { return file_; }

  // root: a root handle (HKEY_CLASSES_ROOT ...); path: key names separated by
  // backslashes, relative to the root (empty: the root itself).
  bool KeyExists(uint32_t root, std::string_view path) const;
  // Creates the key and its missing parents; true also when it exists.
  bool CreateKey(uint32_t root, std::string_view path);
  // Fails for a missing key, a root and a key that has sub-keys.
  bool DeleteKey(uint32_t root, std::string_view path);

  // Nothing when the key or the value is missing.
  std::optional<RegistryData> QueryValue(uint32_t root, std::string_view path, std::string_view name) const;
  // Creates the key when missing.
  bool SetValue(uint32_t root, std::string_view path, std::string_view name, const RegistryData& data);
  enum class DeleteResult { Deleted, NoKey, NoValue };
  DeleteResult DeleteValue(uint32_t root, std::string_view path, std::string_view name);

  // Names in the order of creation; nothing when the key is missing.
  std::optional<std::vector<std::string>> ValueNames(uint32_t root, std::string_view path) const;
  std::optional<std::vector<std::string>> SubKeyNames(uint32_t root, std::string_view path) const;

 private:
  // The names of a key's "values" or "keys".
  std::optional<std::vector<std::string>> ListOf(uint32_t root, std::string_view path, const char* list) const;

  std::filesystem::path file_;
};

}  // namespace korm
