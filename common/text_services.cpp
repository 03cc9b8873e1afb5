// Text, pattern, dictionary and object services of the context object.

#include <sys/random.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "common/common_main.h"
#include "common/file_system.h"
#include "common/print_format.h"
#include "platform/regex/regexp.h"
#include "platform/text/utf16.h"

namespace korm {
namespace {

constexpr std::size_t kMaxFindChars = 32767;
constexpr const char* kGuidPattern = "^\\{?[A-Fa-f0-9]{8}(-[A-Fa-f0-9]{4}){3}-[A-Fa-f0-9]{12}\\}?$";
// Shorter texts are not tested: the system's own IDs are 38 characters.
constexpr std::size_t kMinGuidTestLength = 37;

}  // namespace

std::string clsCommonMain::SPrintF(std::string_view FormatString, const std::vector<com::Variant>& Parms) {
  if (Parms.empty()) return modPrintF::PrintFormat(FormatString, {com::Variant(std::string())});
  return modPrintF::PrintFormat(FormatString, Parms);
}

std::string clsCommonMain::GetGUID() {
  uuid_t id;
  // A random (version 4) ID straight from the kernel: libuuid's own random
  // IDs reseed a second generator on every call, which costs a save more
  // than its statements.
  if (getrandom(id, sizeof id, 0) == static_cast<ssize_t>(sizeof id)) {
    id[6] = static_cast<unsigned char>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<unsigned char>((id[8] & 0x3F) | 0x80);
  } else {
    uuid_generate(id);
  }
  char buf[40];
  uuid_unparse_upper(id, buf);
  return "{" + std::string(buf) + "}";
}

std::string clsCommonMain::GetAbsolutePath(std::string_view strPath) {
  if (!strPath.empty() && strPath.front() == '/') return std::string(strPath);
  return g_fsN()->BuildPath(g_strBaseDirectory, strPath);
}

com::Variant clsCommonMain::ISGuid(std::string_view strVal) {
  if (text::Utf16Length(strVal) < kMinGuidTestLength) return {};
  re::RegExp& re = *g_re();
  re.SetGlobal(true);
  re.SetPattern(kGuidPattern);
  if (re.Test(strVal)) return true;
  return {};
}

std::string clsCommonMain::DicToString(const com::Dictionary* dic, std::string_view KeySplitChar,
                                       std::string_view ItemSplitChar) {
  if (!dic || dic->Empty()) return {};
  std::string out;
  bool first = true;
  for (const auto& entry : *dic) {
    if (!first) out += KeySplitChar;
    first = false;
    out += entry.key.ToString();
    if (!ItemSplitChar.empty()) {
      out += ItemSplitChar;
      out += entry.item.ToString();
    }
  }
  return out;
}

com::DictionaryRef clsCommonMain::StringToDic(std::string_view strKeyList, std::string_view KeySplitChar,
                                              std::string_view ItemSplitChar) {
  if (strKeyList.empty()) return nullptr;
  auto dic = com::Dictionary::Create();
  const auto split = [](std::string_view s, std::string_view sep) {
    std::vector<std::string_view> parts;
    if (sep.empty()) return std::vector<std::string_view>{s};
    std::size_t start = 0;
    for (std::size_t pos; (pos = s.find(sep, start)) != std::string_view::npos; start = pos + sep.size()) {
      parts.push_back(s.substr(start, pos - start));
    }
    parts.push_back(s.substr(start));
    return parts;
  };
  for (std::string_view part : split(strKeyList, KeySplitChar)) {
    if (ItemSplitChar.empty()) {
      if (!dic->Exists(std::string(part))) dic->Add(std::string(part), std::string());
      continue;
    }
    if (part.empty()) com::Raise(com::kErrSubscriptOutOfRange, "clsCommonMain.StringToDic");
    const auto pieces = split(part, ItemSplitChar);
    dic->Add(std::string(pieces[0]), pieces.size() > 1 ? std::string(pieces[1]) : std::string());
  }
  return dic;
}

int32_t clsCommonMain::FirstIndex(std::string_view strValue, std::string_view strFind, int32_t lngStart) {
  if (lngStart < 1) com::Raise(com::kErrInvalidArgument, "clsCommonMain.FirstIndex");
  const std::u16string value = text::ToUtf16(strValue);
  const std::u16string find = text::ToUtf16(strFind);
  if (find.size() > kMaxFindChars) com::Raise(com::kErrOverflow, "clsCommonMain.FirstIndex");
  if (find.empty()) return 0;
  const std::size_t pos = value.find_first_of(find, static_cast<std::size_t>(lngStart) - 1);
  return pos == std::u16string::npos ? 0 : static_cast<int32_t>(pos + 1);
}

int32_t clsCommonMain::ReplaceAll(std::string& strValue, std::string_view strFind, std::string_view strReplaceTo) {
  const std::u16string find = text::ToUtf16(strFind);
  if (find.size() > kMaxFindChars) com::Raise(com::kErrOverflow, "clsCommonMain.ReplaceAll");
  std::u16string value = text::ToUtf16(strValue);
  const std::u16string to = text::ToUtf16(strReplaceTo);
  int32_t found = 0;
  for (char16_t c : find) {
    if (value.find(c) == std::u16string::npos) continue;
    ++found;
    std::u16string next;
    next.reserve(value.size());
    for (char16_t v : value) {
      if (v == c) next += to;
      else next += v;
    }
    value.swap(next);
  }
  strValue = text::ToUtf8(value);
  return found;
}

std::string clsCommonMain::GetLastPart(std::string_view strValue, std::string_view strSplit) {
  const std::size_t pos = strSplit.empty() ? std::string_view::npos : strValue.rfind(strSplit);
  if (pos == std::string_view::npos) return std::string(strValue);
  return std::string(strValue.substr(pos + strSplit.size()));
}

void clsCommonMain::GetDesktopRect(int32_t& left, int32_t& tOp, int32_t& Width, int32_t& Height, bool) {
  // There is no desktop: the work area is empty.
  left = tOp = Width = Height = 0;
}

int32_t clsCommonMain::Ceil(float n) {
  const double value = std::ceil(static_cast<double>(n));
  if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
    com::Raise(com::kErrOverflow, "clsCommonMain.Ceil");
  }
  return static_cast<int32_t>(value);
}

bool clsCommonMain::PropertyExists(const com::Object& obj, std::string_view strPropertyName, int kind) {
  for (const com::MemberInfo& m : obj.Members()) {
    const bool counts = m.invokeKind == 0 || (m.invokeKind & kind) != 0;
    if (counts && text::EqualsIgnoreCase(m.name, strPropertyName)) return true;
  }
  return false;
}

bool clsCommonMain::RegMatch(std::string_view strValue, std::string_view strPattern, std::string& strRet1,
                             std::string& strRet2, std::string& strRet3) {
  re::RegExp& re = *g_re();
  re.SetPattern(std::string(strPattern));
  if (!re.Test(strValue)) return false;
  const re::MatchCollection matches = re.Execute(strValue);
  if (matches.Count() == 0) return false;
  const re::Match& first = matches.Item(0);
  std::string* const outs[] = {&strRet1, &strRet2, &strRet3};
  const re::SubMatchCollection& groups = first.SubMatches();
  for (int32_t k = 0; k < 3 && k < groups.Count(); ++k) *outs[k] = groups.Item(k).value_or(std::string());
  return true;
}

bool clsCommonMain::RegMatch(std::string_view strValue, std::string_view strPattern) {
  std::string a, b, c;
  return RegMatch(strValue, strPattern, a, b, c);
}

bool clsCommonMain::RegMatch(std::string_view strValue, std::string_view strPattern, std::string& strRet1) {
  std::string b, c;
  return RegMatch(strValue, strPattern, strRet1, b, c);
}

bool clsCommonMain::RegMatch(std::string_view strValue, std::string_view strPattern, std::string& strRet1,
                             std::string& strRet2) {
  std::string c;
  return RegMatch(strValue, strPattern, strRet1, strRet2, c);
}

std::string clsCommonMain::TrimChar(std::string_view strValue, std::string_view strChar) {
  const std::u16string value = text::ToUtf16(strValue);
  const std::u16string chars = text::ToUtf16(strChar);
  if (chars.empty()) return std::string(strValue);
  const std::size_t first = value.find_first_not_of(chars);
  if (first == std::u16string::npos) return {};
  const std::size_t last = value.find_last_not_of(chars);
  return text::ToUtf8(value.substr(first, last - first + 1));
}

void clsCommonMain::SwapString(std::string& strVal1, std::string& strVal2) { strVal1.swap(strVal2); }

std::string clsCommonMain::JSRnd() {
  thread_local std::mt19937 engine{std::random_device{}()};
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  float value = dist(engine);
  if (value >= 1.0f) value = 0.0f;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.16f", static_cast<double>(value));
  return buf;
}

void clsCommonMain::SetAttributeValue(com::Object& objPers, std::string_view pName, const com::Variant& Value) {
  SetObjectAttribute(objPers, pName, Value);
}

void SetObjectAttribute(com::Object& objPers, std::string_view pName, const com::Variant& Value) {
  using com::VarType;
  switch (Value.Type()) {
    case VarType::Null:
      objPers.SetProperty(pName, std::string());
      return;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::String:
    case VarType::Decimal:
    case VarType::Byte:
    case VarType::LongLong:  // database backends hand 64-bit integers over as they are
      objPers.SetProperty(pName, Value);
      return;
    case VarType::Boolean:
      objPers.SetProperty(pName, static_cast<int16_t>(Value.ToBool() ? 1 : 0));
      return;
    case VarType::Object:
      objPers.SetPropertyRef(pName, *Value.Get<com::ObjectRef>());
      return;
    case VarType::Error:
      throw com::ComError(com::kObjectErrorBase + 20101, "setAttributeValue", "Type is vbError!");
    default:
      throw com::ComError(com::kObjectErrorBase + 20102, "setAttributeValue", "Type not found!");
  }
}

}  // namespace korm
