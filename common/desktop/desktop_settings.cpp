#include "common/desktop/desktop_settings.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>

namespace korm {
namespace {

// Reads the fields of an XSETTINGS property in the byte order it declares.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool BigEndian(bool value) { return big_ = value, true; }
  bool Has(std::size_t n) const { return n <= bytes_.size() - at_; }
  bool Skip(std::size_t n) {
    if (!Has(n)) return false;
    at_ += n;
    return true;
  }
  bool Pad4(std::size_t n) { return Skip((4 - n % 4) % 4); }
  bool U8(uint8_t& out) {
    if (!Has(1)) return false;
    out = bytes_[at_++];
    return true;
  }
  bool U16(uint16_t& out) {
    uint32_t v = 0;
    if (!Number(2, v)) return false;
    out = static_cast<uint16_t>(v);
    return true;
  }
  bool U32(uint32_t& out) { return Number(4, out); }
  bool Text(std::size_t n, std::string& out) {
    if (!Has(n)) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return true;
  }

 private:
  bool Number(std::size_t n, uint32_t& out) {
    if (!Has(n)) return false;
    out = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t b = bytes_[at_ + (big_ ? i : n - 1 - i)];
      out = out << 8 | b;
    }
    at_ += n;
    return true;
  }

  const std::vector<uint8_t>& bytes_;
  std::size_t at_ = 0;
  bool big_ = false;
};

bool ReadSetting(Reader& r, XSetting& s) {
  uint8_t type = 0, pad = 0;
  uint16_t nameLength = 0;
  uint32_t serial = 0;
  if (!r.U8(type) || !r.U8(pad) || !r.U16(nameLength) || !r.Text(nameLength, s.name) || !r.Pad4(nameLength) ||
      !r.U32(serial)) {
    return false;
  }
  switch (type) {
    case 0: {
      uint32_t v = 0;
      if (!r.U32(v)) return false;
      s.integer = static_cast<int32_t>(v);
      return true;
    }
    case 1: {
      uint32_t length = 0;
      std::string text;
      if (!r.U32(length) || !r.Text(length, text) || !r.Pad4(length)) return false;
      s.text = std::move(text);
      return true;
    }
    case 2: return r.Skip(8);
    default: return false;
  }
}

bool IsStyleWord(const std::string& word, FontDescription& font) {
  static const struct {
    const char* word;
    int32_t weight;
    bool italic;
  } styles[] = {
      {"Thin", 100, false},      {"Ultra-Light", 200, false}, {"Extra-Light", 200, false}, {"Light", 300, false},
      {"Book", 400, false},      {"Regular", 400, false},     {"Normal", 400, false},      {"Medium", 500, false},
      {"Semi-Bold", 600, false}, {"Demi-Bold", 600, false},   {"Bold", 700, false},        {"Ultra-Bold", 800, false},
      {"Extra-Bold", 800, false}, {"Heavy", 900, false},      {"Black", 900, false},       {"Italic", 0, true},
      {"Oblique", 0, true},
  };
  for (const auto& s : styles) {
    if (strcasecmp(word.c_str(), s.word) != 0) continue;
    if (s.italic) {
      font.italic = true;
    } else {
      font.weight = s.weight;
    }
    return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<XSetting>> ParseXSettings(const std::vector<uint8_t>& property) {
  Reader r(property);
  uint8_t order = 0;
  uint32_t serial = 0, count = 0;
  if (!r.U8(order) || order > 1 || !r.BigEndian(order == 1) || !r.Skip(3) || !r.U32(serial) || !r.U32(count)) {
    return std::nullopt;
  }
  std::vector<XSetting> settings;
  for (uint32_t i = 0; i < count; ++i) {
    XSetting s;
    if (!ReadSetting(r, s)) return std::nullopt;
    settings.push_back(std::move(s));
  }
  return settings;
}

std::optional<double> XftDpi(const std::string& resources) {
  if (resources.empty()) return std::nullopt;
  static std::once_flag once;
  std::call_once(once, [] { XrmInitialize(); });
  const XrmDatabase db = XrmGetStringDatabase(resources.c_str());
  if (!db) return std::nullopt;
  char* type = nullptr;
  XrmValue value{};
  std::optional<double> dpi;
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
    const std::string text(value.addr, value.size > 0 ? value.size - 1 : 0);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() && std::isfinite(v)) dpi = v;
  }
  XrmDestroyDatabase(db);
  return dpi;
}

bool UsableFontPoints(double points) { return std::isfinite(points) && points > 0 && points <= kMaxFontPoints; }

FontDescription ParseFontName(const std::string& name) {
  std::vector<std::string> words;
  std::istringstream in(name);
  for (std::string w; in >> w;) words.push_back(w);
  FontDescription font;
  if (!words.empty()) {
    const std::string& last = words.back();
    double v = 0;
    const auto [end, ec] = std::from_chars(last.data(), last.data() + last.size(), v);
    if (end == last.data() + last.size() && ec != std::errc::invalid_argument) {
      // A size no font can have: the name describes no font.
      if (ec != std::errc() || !UsableFontPoints(v)) return FontDescription{};
      font.points = v;
      words.pop_back();
    }
  }
  while (!words.empty() && IsStyleWord(words.back(), font)) words.pop_back();
  for (const std::string& w : words) font.family += (font.family.empty() ? "" : " ") + w;
  if (!font.family.empty() && font.family.back() == ',') font.family.pop_back();
  return font;
}

}  // namespace korm
