#pragma once
// What the host and brivo-check say to each other. The host names the file,
// what it must open as and the bounds on the command line, and, when it
// asks for the toolkit's plain copy of a PDF, the new file to write it to
// (made by the checker, never one that is there); the checker answers with
// its exit status and, before it, what it has to say: one line each on its
// standard output, a tag, a blank and the text, whose line breaks and
// backslashes are escaped.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
inline constexpr std::string_view kPicture = "picture";      // why the picture layer refuses a picture
inline constexpr std::string_view kFound = "found";          // a file of no format its kind or name asks for:
                                                             // what was expected and what was found
inline constexpr std::string_view kToolkit = "toolkit";      // why the toolkit refuses a PDF
inline constexpr std::string_view kRewritten = "rewritten";  // the toolkit loads qpdf's plain copy of the file
inline constexpr std::string_view kShrunk = "bound";         // a bound taken smaller under a hard limit
inline constexpr std::string_view kCut = "cut";              // the tail readers would search through was cut
inline constexpr std::string_view kUncut = "uncut";          // that tail could not be cut: the file is refused
inline constexpr std::string_view kAllowance = "allowance";  // a file decodes to more than its pages are allowed,
                                                             // or a picture has more pages than the page bound
inline constexpr std::string_view kReplaced = "replaced";    // the path no longer holds the file checked
inline constexpr std::string_view kChecked = "checked";     // which file a verdict that it opens is about
inline constexpr std::string_view kUnread = "unread";        // the file was not read: no regular file, or
                                                             // another process holds its lock
inline constexpr std::string_view kMemoryTaken = "memory";   // the address-space bound taken, in MiB, before kTooLarge
inline constexpr std::string_view kFile = "file";            // several files: the lines that follow are of file N
inline constexpr std::string_view kVerdict = "verdict";      // several files: the verdict on the file said last

// The verdicts on one of several files; a file the check could not take
// (too large for the bound) has none.
inline constexpr std::string_view kVerdictOpens = "opens";
inline constexpr std::string_view kVerdictRefused = "refused";
inline constexpr std::string_view kVerdictNone = "none";

// Several files checked in one process: the kind word that stands for
// "each file's own", whose kind then comes before its name.
inline constexpr std::string_view kKindEach = "each";

struct Bounds {
  int32_t pages;         // the downloads' page bound
  int32_t memoryMiB;     // address space
  int32_t cpuSeconds;    // processor time
};

inline std::vector<std::string> Arguments(const std::string& program, const std::string& file, std::string_view kind,
                                          const Bounds& bounds, const std::string& plainCopy = {}) {
  std::vector<std::string> args = {program,
                                   "--kind",
                                   std::string(kind),
                                   "--pages",
                                   std::to_string(bounds.pages),
                                   "--memory",
                                   std::to_string(bounds.memoryMiB),
                                   "--cpu",
                                   std::to_string(bounds.cpuSeconds)};
  if (!plainCopy.empty()) args.insert(args.end(), {"--plain-copy", plainCopy});
  args.insert(args.end(), {"--", file});
  return args;
}

// The arguments of one check of several files, each of its own kind
// (kind word, file): the checker says kFile N before the lines of file N
// (counted from 0) and a kVerdict line after them, and exits kOpens once
// it has said every verdict.
inline std::vector<std::string> ArgumentsEach(const std::string& program,
                                              const std::vector<std::pair<std::string, std::string>>& files,
                                              const Bounds& bounds) {
  std::vector<std::string> args = {program,
                                   "--kind",
                                   std::string(kKindEach),
                                   "--pages",
                                   std::to_string(bounds.pages),
                                   "--memory",
                                   std::to_string(bounds.memoryMiB),
                                   "--cpu",
                                   std::to_string(bounds.cpuSeconds),
                                   "--"};
  for (const auto& [kind, file] : files) args.insert(args.end(), {kind, file});
  return args;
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
