#include "common/desktop/clipboard_formats.h"

#include <cctype>
#include <sstream>

#include "common/mod_api.h"

namespace korm::clipformat {
namespace {

bool Unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool HasScheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text) {
    if (c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// The local path a line names; nothing for a comment, a blank line or
// anything that is no local file.
std::optional<std::string> PathOf(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  if (line.empty() || line.front() == '#') return std::nullopt;
  std::string_view rest = line;
  if (rest.size() >= 7 && (rest.substr(0, 7) == "file://" || rest.substr(0, 7) == "FILE://")) {
    rest.remove_prefix(7);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
  } else if (HasScheme(rest)) {
    return std::nullopt;
  }
  return TrimNull(PercentDecode(rest));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace

std::string FileUri(const std::string& path) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = path.starts_with('/') ? "file://" : "";
  for (unsigned char c : path) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::string UriList(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += FileUri(p) + "\r\n";
  return out;
}

std::string GnomeCopiedFiles(const std::vector<std::string>& paths, int32_t effect) {
  std::string out = (effect & kDropEffectMove) ? "cut" : "copy";
  for (const std::string& p : paths) out += "\n" + FileUri(p);
  return out;
}

std::string EffectBytes(int32_t effect) {
  const auto u = static_cast<uint32_t>(effect);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
          static_cast<char>((u >> 24) & 0xFF)};
}

std::vector<std::string> PathsFromUriList(const std::string& text) {
  std::vector<std::string> paths;
  for (const std::string& line : Lines(text)) {
    if (auto path = PathOf(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

std::vector<std::string> PathsFromGnomeCopiedFiles(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (auto path = PathOf(lines[i])) paths.push_back(std::move(*path));
  }
  return paths;
}

std::optional<int32_t> EffectFromGnomeCopiedFiles(const std::string& text) {
  std::string first = text.substr(0, text.find('\n'));
  if (!first.empty() && first.back() == '\r') first.pop_back();
  if (first == "copy") return kDropEffectCopy;
  if (first == "cut") return kDropEffectMove;
  return std::nullopt;
}

std::optional<int32_t> EffectFromBytes(const std::string& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return static_cast<int32_t>(v);
}

}  // namespace korm::clipformat
