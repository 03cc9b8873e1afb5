#include "common/desktop/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "common/file_handle.h"
#include "common/write_file_new.h"

namespace korm {
namespace {

using nlohmann::json;

std::string RootName(uint32_t root) {
  switch (root) {
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
    default: return {};
  }
}

bool IsRootName(std::string_view name) {
  for (uint32_t root = 0x80000000u; root <= 0x80000003u; ++root) {
    if (RootName(root) == name) return true;
  }
  return false;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// How deep a key may lie below its root, as on Windows: a store holds no
// deeper key, and a file that does is no store.
constexpr std::size_t kMaxKeyDepth = 512;

json NewKey(std::string name) { return json{{"name", std::move(name)}, {"values", json::array()}, {"keys", json::array()}}; }

json* Child(json& list, std::string_view name) {
  for (json& item : list) {
    if (SameName(item["name"].get_ref<const std::string&>(), name)) return &item;
  }
  return nullptr;
}

const json* Child(const json& list, std::string_view name) {
  for (const json& item : list) {
    if (SameName(item["name"].get_ref<const std::string&>(), name)) return &item;
  }
  return nullptr;
}

// The key node at path under root; nullptr when missing (or create it).
json* FindKey(json& doc, uint32_t root, std::string_view path, bool create) {
  const std::string rootName = RootName(root);
  const std::vector<std::string> parts = SplitPath(path);
  if (rootName.empty() || (create && parts.size() > kMaxKeyDepth)) return nullptr;
  if (!doc.contains(rootName)) {
    if (!create) return nullptr;
    doc[rootName] = NewKey(rootName);
  }
  json* key = &doc[rootName];
  for (const std::string& part : parts) {
    json* next = Child((*key)["keys"], part);
    if (!next) {
      if (!create) return nullptr;
      (*key)["keys"].push_back(NewKey(part));
      next = &(*key)["keys"].back();
    }
    key = next;
  }
  return key;
}

const json* FindKey(const json& doc, uint32_t root, std::string_view path) {
  const std::string rootName = RootName(root);
  if (rootName.empty()) return nullptr;
  const auto it = doc.find(rootName);
  if (it == doc.end()) return nullptr;
  const json* key = &*it;
  for (const std::string& part : SplitPath(path)) {
    key = Child((*key)["keys"], part);
    if (!key) return nullptr;
  }
  return key;
}

std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// A lock on the store's companion lock file for the life of the object.
// Only a regular file is taken: a link there is never followed (nor a file
// made where a dangling one points), and anything else is no lock.
class FileLock {
 public:
  FileLock(const std::filesystem::path& file, bool exclusive) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    FileHandle fd(
        ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (::flock(fd.get(), exclusive ? LOCK_EX : LOCK_SH) == 0) fd_ = std::move(fd);
  }
  bool Held() const { return fd_.valid(); }

 private:
  FileHandle fd_;
};

bool IsHex(const std::string& text) {
  if (text.size() % 2 != 0) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool IsNamed(const json& item) { return item.is_object() && item.contains("name") && item["name"].is_string(); }

bool IsValue(const json& value) {
  if (!IsNamed(value) || !value.contains("type") || !value.contains("data")) return false;
  const json& type = value["type"];
  const json& data = value["data"];
  if (!type.is_number_integer() || !data.is_string()) return false;
  const auto t = type.get<int64_t>();
  return t >= INT32_MIN && t <= INT32_MAX && IsHex(data.get_ref<const std::string&>());
}

// How deep anything in the file may nest: a key takes two levels (its node
// and its list of sub-keys), and a few more hold the roots and the values.
// Anything deeper is no store, and is never written back (writing recurses).
constexpr int kMaxDocumentDepth = 2 * static_cast<int>(kMaxKeyDepth) + 8;

// A key node: its name, its values and its sub-keys, each of the same shape
// and none deeper than a key may lie. The walk keeps its own list rather
// than the call stack, which a deeply nested file would overflow.
bool IsKey(const json& top) {
  std::vector<std::pair<const json*, std::size_t>> pending{{&top, 0}};
  while (!pending.empty()) {
    const auto [key, depth] = pending.back();
    pending.pop_back();
    if (!IsNamed(*key) || !key->contains("values") || !key->contains("keys")) return false;
    const json& values = (*key)["values"];
    const json& keys = (*key)["keys"];
    if (!values.is_array() || !keys.is_array() || !std::all_of(values.begin(), values.end(), IsValue)) return false;
    if (!keys.empty() && depth == kMaxKeyDepth) return false;
    for (const json& sub : keys) pending.emplace_back(&sub, depth + 1);
  }
  return true;
}

bool IsStore(const json& doc) {
  if (!doc.is_object()) return false;
  for (const auto& [root, key] : doc.items()) {
    if (!IsRootName(root) || !IsKey(key)) return false;
  }
  return true;
}

// The store's content; nothing when the file exists but cannot be read as a
// store (not JSON, or not of the store's shape): such a file is left alone.
std::optional<json> Load(const std::filesystem::path& file) {
  // Only a regular file is read, never through a link.
  const RegularFileText read = ReadRegularFile(file);
  if (read.state == RegularFileText::State::kMissing) return json::object();
  if (read.state == RegularFileText::State::kRefused) return std::nullopt;
  const std::string& whole = read.text;
  // The reader takes a NUL for the end of its input: whatever follows one
  // would go unread, and the file is then no store.
  if (whole.find('\0') != std::string::npos) return std::nullopt;
  bool tooDeep = false;
  json doc = json::parse(
      whole,
      [&](int depth, json::parse_event_t, json&) {
        // From there on nothing is kept: the file is refused whole.
        if (depth > kMaxDocumentDepth) tooDeep = true;
        return !tooDeep;
      },
      false);
  if (tooDeep || doc.is_discarded() || !IsStore(doc)) return std::nullopt;
  return doc;
}

bool Save(const std::filesystem::path& file, const json& doc) {
  std::string text;
  try {
    text = doc.dump(1);
  } catch (const json::exception&) {
    // A key or value name that is not UTF-8 cannot be stored: the change
    // fails and the file stays as it was.
    return false;
  }
  return WriteFileNew(file, text, 0600);
}

// Runs change on the loaded store and writes it back when change says so.
template <class F>
bool Update(const std::filesystem::path& file, F&& change) {
  FileLock lock(file, true);
  if (!lock.Held()) return false;
  std::optional<json> doc = Load(file);
  if (!doc) return false;  // never overwrite a store we cannot read
  if (!change(*doc)) return false;
  return Save(file, *doc);
}

std::optional<json> Read(const std::filesystem::path& file) {
  FileLock lock(file, false);
  return Load(file);
}

std::vector<std::string> Names(const json& list) {
  std::vector<std::string> names;
  for (const json& item : list) names.push_back(item["name"].get<std::string>());
  return names;
}

}  // namespace

std::filesystem::path RegistryStore::DefaultPath() {
  std::filesystem::path base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / "korm" / "registry.json";
}

bool RegistryStore::KeyExists(uint32_t root, std::string_view path) const {
  const auto doc = Read(file_);
  return doc && (FindKey(*doc, root, path) != nullptr || (!RootName(root).empty() && SplitPath(path).empty()));
}

bool RegistryStore::CreateKey(uint32_t root, std::string_view path) {
  if (RootName(root).empty()) return false;
  return Update(file_, [&](json& doc) { return FindKey(doc, root, path, true) != nullptr; });
}

bool RegistryStore::DeleteKey(uint32_t root, std::string_view path) {
  std::vector<std::string> parts = SplitPath(path);
  if (parts.empty()) return false;
  const std::string leaf = parts.back();
  parts.pop_back();
  std::string parentPath;
  for (const std::string& part : parts) parentPath += part + "\\";
  return Update(file_, [&](json& doc) {
    json* parent = FindKey(doc, root, parentPath, false);
    if (!parent) return false;
    json& keys = (*parent)["keys"];
    for (auto it = keys.begin(); it != keys.end(); ++it) {
      if (!SameName((*it)["name"].get_ref<const std::string&>(), leaf)) continue;
      if (!(*it)["keys"].empty()) return false;
      keys.erase(it);
      return true;
    }
    return false;
  });
}

std::optional<RegistryData> RegistryStore::QueryValue(uint32_t root, std::string_view path,
                                                      std::string_view name) const {
  const auto doc = Read(file_);
  if (!doc) return std::nullopt;
  const json* key = FindKey(*doc, root, path);
  if (!key) return std::nullopt;
  const json* value = Child((*key)["values"], name);
  if (!value) return std::nullopt;
  return RegistryData{(*value)["type"].get<int32_t>(), FromHex((*value)["data"].get<std::string>())};
}

bool RegistryStore::SetValue(uint32_t root, std::string_view path, std::string_view name,
                             const RegistryData& data) {
  return Update(file_, [&](json& doc) {
    json* key = FindKey(doc, root, path, true);
    if (!key) return false;
    json* value = Child((*key)["values"], name);
    if (!value) {
      (*key)["values"].push_back(json{{"name", std::string(name)}});
      value = &(*key)["values"].back();
    }
    (*value)["type"] = data.type;
    (*value)["data"] = ToHex(data.bytes);
    return true;
  });
}

RegistryStore::DeleteResult RegistryStore::DeleteValue(uint32_t root, std::string_view path, std::string_view name) {
  DeleteResult result = DeleteResult::NoKey;
  const bool written = Update(file_, [&](json& doc) {
    json* key = FindKey(doc, root, path, false);
    if (!key) return false;
    result = DeleteResult::NoValue;
    json& values = (*key)["values"];
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (SameName((*it)["name"].get_ref<const std::string&>(), name)) {
        values.erase(it);
        result = DeleteResult::Deleted;
        return true;
      }
    }
    return false;
  });
  if (!written && result == DeleteResult::Deleted) result = DeleteResult::NoValue;
  return result;
}

std::optional<std::vector<std::string>> RegistryStore::ValueNames(uint32_t root, std::string_view path) const {
  return ListOf(root, path, "values");
}

std::optional<std::vector<std::string>> RegistryStore::SubKeyNames(uint32_t root, std::string_view path) const {
  return ListOf(root, path, "keys");
}

std::optional<std::vector<std::string>> RegistryStore::ListOf(uint32_t root, std::string_view path,
                                                              const char* list) const {
  const auto doc = Read(file_);
  if (!doc) return std::nullopt;
  if (const json* key = FindKey(*doc, root, path)) return Names((*key)[list]);
  if (!RootName(root).empty() && SplitPath(path).empty()) return std::vector<std::string>{};
  return std::nullopt;
}

}  // namespace korm
