#include "platform/html/legacy_entities.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace html::detail {
namespace {

struct Legacy {
  std::string_view name;
  int code;
};

// Sorted by name (byte order).
constexpr Legacy kLegacy[] = {
    {"AElig", 198},  {"AMP", 38},     {"Aacute", 193}, {"Acirc", 194},  {"Agrave", 192}, {"Aring", 197},
    {"Atilde", 195}, {"Auml", 196},   {"COPY", 169},   {"Ccedil", 199}, {"ETH", 208},    {"Eacute", 201},
    {"Ecirc", 202},  {"Egrave", 200}, {"Euml", 203},   {"GT", 62},      {"Iacute", 205}, {"Icirc", 206},
    {"Igrave", 204}, {"Iuml", 207},   {"LT", 60},      {"Ntilde", 209}, {"Oacute", 211}, {"Ocirc", 212},
    {"Ograve", 210}, {"Oslash", 216}, {"Otilde", 213}, {"Ouml", 214},   {"QUOT", 34},    {"REG", 174},
    {"THORN", 222},  {"Uacute", 218}, {"Ucirc", 219},  {"Ugrave", 217}, {"Uuml", 220},   {"Yacute", 221},
    {"aacute", 225}, {"acirc", 226},  {"acute", 180},  {"aelig", 230},  {"agrave", 224}, {"amp", 38},
    {"aring", 229},  {"atilde", 227}, {"auml", 228},   {"brvbar", 166}, {"ccedil", 231}, {"cedil", 184},
    {"cent", 162},   {"copy", 169},   {"curren", 164}, {"deg", 176},    {"divide", 247}, {"eacute", 233},
    {"ecirc", 234},  {"egrave", 232}, {"eth", 240},    {"euml", 235},   {"frac12", 189}, {"frac14", 188},
    {"frac34", 190}, {"gt", 62},      {"iacute", 237}, {"icirc", 238},  {"iexcl", 161},  {"igrave", 236},
    {"iquest", 191}, {"iuml", 239},   {"laquo", 171},  {"lt", 60},      {"macr", 175},   {"micro", 181},
    {"middot", 183}, {"nbsp", 160},   {"not", 172},    {"ntilde", 241}, {"oacute", 243}, {"ocirc", 244},
    {"ograve", 242}, {"ordf", 170},   {"ordm", 186},   {"oslash", 248}, {"otilde", 245}, {"ouml", 246},
    {"para", 182},   {"plusmn", 177}, {"pound", 163},  {"quot", 34},    {"raquo", 187},  {"reg", 174},
    {"sect", 167},   {"shy", 173},    {"sup1", 185},   {"sup2", 178},   {"sup3", 179},   {"szlig", 223},
    {"thorn", 254},  {"times", 215},  {"uacute", 250}, {"ucirc", 251},  {"ugrave", 249}, {"uml", 168},
    {"uuml", 252},   {"yacute", 253}, {"yen", 165},    {"yuml", 255},
};
static_assert(std::is_sorted(std::begin(kLegacy), std::end(kLegacy),
                             [](const Legacy& a, const Legacy& b) { return a.name < b.name; }));

constexpr std::size_t kLongestName = 6;

bool IsAlpha(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) noexcept { return IsAlpha(c) || (c >= '0' && c <= '9'); }
char Lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const Legacy* Find(std::string_view name) {
  const auto* it = std::lower_bound(std::begin(kLegacy), std::end(kLegacy), name,
                                    [](const Legacy& e, std::string_view n) { return e.name < n; });
  return (it != std::end(kLegacy) && it->name == name) ? it : nullptr;
}

// The reference that needs completing at s[at] == '&': the legacy entry and
// its name's length; null when the reference is complete, unknown or stays.
const Legacy* Incomplete(std::string_view s, std::size_t at, bool in_attribute) {
  std::size_t end = at + 1;
  while (end < s.size() && IsAlnum(s[end])) ++end;
  if (end == at + 1 || (end < s.size() && s[end] == ';')) return nullptr;
  const std::string_view run = s.substr(at + 1, end - at - 1);
  for (std::size_t n = std::min(run.size(), kLongestName); n > 0; --n) {
    const Legacy* e = Find(run.substr(0, n));
    if (e == nullptr) continue;
    const std::size_t after = at + 1 + n;
    if (in_attribute && after < s.size() && (IsAlnum(s[after]) || s[after] == '=')) return nullptr;
    return e;
  }
  return nullptr;
}

bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (Lower(s[at + k]) != word[k]) return false;
  }
  return true;
}

// Whether any reference might need completing: the quick test before the
// pass that knows tags from text.
bool AnyCandidate(std::string_view s) {
  for (std::size_t at = s.find('&'); at != std::string_view::npos; at = s.find('&', at + 1)) {
    if (Incomplete(s, at, false) != nullptr) return true;
  }
  return false;
}

class Completer {
 public:
  Completer(std::string_view s, std::string& out) : s_(s), out_(out) {}

  void Run() {
    out_.reserve(s_.size() + 64);
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '&') {
        Reference(false);
      } else if (c == '<' && s_.compare(i_, 4, "<!--") == 0) {
        const std::size_t end = s_.find("-->", i_ + 4);
        i_ = end == std::string_view::npos ? s_.size() : end + 3;
      } else if (c == '<' && i_ + 1 < s_.size() && IsAlpha(s_[i_ + 1])) {
        Tag();
      } else {
        ++i_;
      }
    }
    out_.append(s_.substr(copied_));
  }

 private:
  void Reference(bool in_attribute) {
    const Legacy* e = Incomplete(s_, i_, in_attribute);
    if (e == nullptr) {
      ++i_;
      return;
    }
    out_.append(s_.substr(copied_, i_ - copied_));
    out_ += "&#";
    out_ += std::to_string(e->code);
    out_ += ';';
    i_ += 1 + e->name.size();
    copied_ = i_;
  }

  // A start tag: its attribute values, then the raw text of SCRIPT and STYLE.
  void Tag() {
    const std::size_t name_start = i_ + 1;
    ++i_;
    while (i_ < s_.size() && IsAlnum(s_[i_])) ++i_;
    std::string_view raw;
    if (i_ - name_start == 6 && StartsWithNoCase(s_, name_start, "script")) raw = "script";
    if (i_ - name_start == 5 && StartsWithNoCase(s_, name_start, "style")) raw = "style";
    char quote = 0;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        ++i_;
        break;
      }
      if (c == '&') {
        Reference(true);
      } else {
        ++i_;
      }
    }
    if (raw.empty()) return;
    // The raw text runs to the element's end tag.
    for (std::size_t lt = s_.find("</", i_); lt != std::string_view::npos; lt = s_.find("</", lt + 2)) {
      if (StartsWithNoCase(s_, lt + 2, raw)) {
        i_ = lt + 2;
        return;
      }
    }
    i_ = s_.size();
  }

  std::string_view s_;
  std::string& out_;
  std::size_t i_ = 0;
  std::size_t copied_ = 0;
};

}  // namespace

std::string_view CompleteLegacyEntities(std::string_view html, std::string& storage) {
  if (!AnyCandidate(html)) return html;
  storage.clear();
  Completer(html, storage).Run();
  return storage;
}

}  // namespace html::detail
