#pragma once
// What the host and brivo-check say to each other. The host names the file,
// what it must open as and the bounds on the command line; the checker
// answers with its exit status and, before it, what it has to say: one line
// each on its standard output, a tag, a blank and the text, whose line
// breaks and backslashes are escaped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brivo::check {

// The exit status: the file opens, it does not, the arguments are wrong,
// memory ran out (an allocation failed under the address-space bound), the
// file is larger than its check can take under that bound, the system
// refused a bound.
inline constexpr int kOpens = 0;
inline constexpr int kRefused = 1;
inline constexpr int kUsage = 2;
inline constexpr int kOutOfMemory = 3;
inline constexpr int kTooLarge = 4;
inline constexpr int kNoBounds = 5;

// What the file must open as.
inline constexpr std::string_view kKindAny = "any";
inline constexpr std::string_view kKindPdf = "pdf";
inline constexpr std::string_view kKindImage = "image";

// The tags of the lines.
inline constexpr std::string_view kNote = "note";            // odd, but no damage
inline constexpr std::string_view kDamage = "damaged";       // why qpdf's reading refuses a PDF
inline constexpr std::string_view kToolkit = "toolkit";      // why the toolkit refuses a PDF
inline constexpr std::string_view kRewritten = "rewritten";  // the file was written again for the toolkit
inline constexpr std::string_view kShrunk = "bound";         // a bound taken smaller under a hard limit

// The name under which the checker writes a file's rewrite before it takes
// the file's place: the file's own name, a dot, eight hexadecimal digits,
// ".new". A checker ended before the rename leaves it; the host removes it.
inline std::string RewriteName(const std::string& file, uint32_t random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = file + '.';
  for (int shift = 28; shift >= 0; shift -= 4) name += kDigits[(random >> shift) & 0xf];
  return name + ".new";
}

inline bool IsRewriteOf(std::string_view name, std::string_view fileName) {
  constexpr std::size_t kTail = 1 + 8 + 4;
  if (name.size() != fileName.size() + kTail || !name.starts_with(fileName) || !name.ends_with(".new")) return false;
  if (name[fileName.size()] != '.') return false;
  for (const char c : name.substr(fileName.size() + 1, 8)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

struct Bounds {
  int32_t pages;         // the downloads' page bound
  int32_t memoryMiB;     // address space
  int32_t cpuSeconds;    // processor time
};

inline std::vector<std::string> Arguments(const std::string& program, const std::string& file, std::string_view kind,
                                          const Bounds& bounds) {
  return {program,
          "--kind",
          std::string(kind),
          "--pages",
          std::to_string(bounds.pages),
          "--memory",
          std::to_string(bounds.memoryMiB),
          "--cpu",
          std::to_string(bounds.cpuSeconds),
          "--",
          file};
}

inline std::string Line(std::string_view tag, std::string_view text) {
  std::string line(tag);
  line += ' ';
  for (const char c : text) {
    if (c == '\\') {
      line += "\\\\";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  return line + '\n';
}

// A line read back: its tag and its text unescaped.
struct Said {
  std::string_view tag;
  std::string text;
};

inline Said Parse(std::string_view line) {
  const std::size_t blank = line.find(' ');
  Said said{line.substr(0, blank), {}};
  if (blank == std::string_view::npos) return said;
  for (std::size_t i = blank + 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      const char next = line[++i];
      said.text += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      said.text += line[i];
    }
  }
  return said;
}

}  // namespace brivo::check
