// clsRegistry: reading and writing one value in the form of its type.

#include <cstdlib>

#include "common/desktop/registry.h"
#include "platform/com/error.h"

namespace korm {
namespace {

// Another computer's registry cannot be reached from here: with a machine
// name set, reads give Default and writes do nothing, as when the
// connection to that machine fails.
bool RemoteUnreachable(const std::string& machine) { return !machine.empty(); }

// A "%", at least one character, then another "%": the text names
// environment variables and is stored for expansion.
bool NamesVariables(const std::string& text) {
  const std::size_t first = text.find('%');
  return first != std::string::npos && text.find('%', first + 2) != std::string::npos;
}

// %NAME% replaced by the variable's value; unknown names stay as written.
std::string ExpandEnvironment(const std::string& text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('%', pos);
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) break;
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    out += text.substr(pos, open - pos);
    if (value) {
      out += value;
      pos = close + 1;
    } else {
      out += '%' + name;
      pos = close;
    }
  }
  return out + text.substr(std::min(pos, text.size()));
}

std::string StoredText(const std::vector<uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

int32_t StoredNumber(const std::vector<uint8_t>& bytes, bool bigEndian) {
  uint8_t b[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) b[i] = bytes[i];
  const uint32_t v = bigEndian ? (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3])
                               : (uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0]);
  return static_cast<int32_t>(v);
}

bool IsByteArray(const com::Variant& v) {
  if (!v.IsArray()) return false;
  for (const com::Variant& item : v.Array()) {
    if (item.Type() != com::VarType::Byte) return false;
  }
  return true;
}

}  // namespace

std::string clsRegistry::SetValueText(const com::Variant& v) const {
  std::string x;
  try {
    x = v.ToString();
  } catch (const com::ComError&) {
  }
  return "Failed to set registry value Key: '" + std::to_string(static_cast<int32_t>(classKey_)) +
         "',Section: '" + sectionKey_ + "',Key: '" + valueKey_ + "' to value: '" + x + "'";
}

com::Variant clsRegistry::Value() {
  if (RemoteUnreachable(machine_)) return default_;
  const std::optional<RegistryData> data = store_.QueryValue(classKey_, sectionKey_, valueKey_);
  if (!data) return default_;
  valueType_ = static_cast<ERegistryValueTypes>(data->type);
  switch (data->type) {
    case REG_SZ:
    case REG_MULTI_SZ: return StoredText(data->bytes);
    case REG_EXPAND_SZ: return ExpandEnvironment(StoredText(data->bytes));
    case REG_DWORD: return StoredNumber(data->bytes, false);
    case REG_DWORD_BIG_ENDIAN: return StoredNumber(data->bytes, true);
    default: {
      com::VariantArray bytes;
      for (uint8_t b : data->bytes) bytes.emplace_back(b);
      return bytes;
    }
  }
}

void clsRegistry::Value(const com::Variant& v) {
  if (RemoteUnreachable(machine_)) return;
  if (!store_.CreateKey(classKey_, sectionKey_)) Fail(26001, SetValueText(v));

  RegistryData data;
  switch (valueType_) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      const std::string text = v.ToString();
      data.type = NamesVariables(text) ? REG_EXPAND_SZ : REG_SZ;
      data.bytes.assign(text.begin(), text.end());
      data.bytes.push_back(0);
      break;
    }
    case REG_BINARY:
      if (!IsByteArray(v)) Fail(26001, "");
      data.type = REG_BINARY;
      for (const com::Variant& item : v.Array()) data.bytes.push_back(*item.Get<uint8_t>());
      break;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
      int32_t n = 0;
      if (const auto* i16 = v.Get<int16_t>()) {
        n = *i16;
      } else if (const auto* i32 = v.Get<int32_t>()) {
        n = *i32;
      } else {
        return;
      }
      const auto u = static_cast<uint32_t>(n);
      data.type = REG_DWORD;
      data.bytes = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                    static_cast<uint8_t>(u >> 24)};
      break;
    }
    default:
      // No form to write this type in: the write fails with invalid data.
      Fail(static_cast<int32_t>(0x800469A9u), SetValueText(v));
  }
  if (!store_.SetValue(classKey_, sectionKey_, valueKey_, data)) {
    Fail(static_cast<int32_t>(0x800469A9u), SetValueText(v));
  }
}

com::Variant clsRegistry::ValueEx(ERegistryClassConstants& ClassKey, std::string& SectionKey, std::string& ValueKey,
                                  ERegistryValueTypes& ValueType, com::Variant& Default) {
  classKey_ = ClassKey;
  sectionKey_ = SectionKey;
  valueKey_ = ValueKey;
  valueType_ = ValueType;
  default_ = Default;
  return Value();
}

void clsRegistry::ValueEx(ERegistryClassConstants& ClassKey, std::string& SectionKey, std::string& ValueKey,
                          ERegistryValueTypes& ValueType, com::Variant& Default, const com::Variant& v) {
  classKey_ = ClassKey;
  sectionKey_ = SectionKey;
  valueKey_ = ValueKey;
  valueType_ = ValueType;
  default_ = Default;
  bool empty = false;
  try {
    empty = v.ToString().empty();
  } catch (const com::ComError&) {
  }
  Value(valueType_ == REG_SZ && empty ? default_ : v);
}

}  // namespace korm
