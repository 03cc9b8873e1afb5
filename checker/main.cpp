// brivo-check: the check of one downloaded file in a process of its own,
// so that no file can crash, exhaust or stall the host. The host starts it
// with the bounds it sets (see check_protocol.h); the checker puts them on
// itself before it reads the file and answers by its exit status. A bound
// above the hard limit it was started under is taken at that limit, and
// said. An allocation that fails under the address-space bound ends it at
// once as out of memory; a crash or a runaway ends only it.
//
//   brivo-check --kind any|pdf|image --pages N --memory MIB --cpu SECONDS
//               [--plain-copy NEW_FILE] -- FILE
//   brivo-check --kind each --pages N --memory MIB --cpu SECONDS
//               -- KIND FILE [KIND FILE ...]
//
// The second form checks several files in turn, each as its own kind, and
// says each verdict (check_protocol.h): what a rebuild from many found
// pages costs is then one process, not one a page.

#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/check_protocol.h"
#include "checker/file_check.h"
#include "checker/own_limits.h"
#include "checker/report.h"

namespace {

using namespace brivo::check;

// Deep enough for every structure the library walks recursively within
// the page bound (a page tree one page deep per level and more).
constexpr std::size_t kStackBytes = std::size_t{64} << 20;
// Allocations from this size on are mapped apart (glibc's largest), and
// freed memory at the heap's top is kept up to this much.
constexpr int kMappedApart = 32 << 20;
constexpr int kKeptFree = 64 << 20;

struct Request {
  FileKind kind = FileKind::kAny;
  bool each = false;  // several files, each of its own kind
  int32_t pages = 0;
  int32_t memoryMiB = 0;
  int32_t cpuSeconds = 0;
  std::string plainCopy;
  std::string file;
  std::vector<std::pair<FileKind, std::string>> files;  // each
};

bool KindOrEach(std::string_view word, Request& request) {
  request.each = word == kKindEach;
  return request.each || KindNamed(word, request.kind);
}

bool NonEmpty(std::string_view text, std::string& value) {
  value = text;
  return !value.empty();
}

bool Positive(std::string_view text, int32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value > 0;
}

bool Parse(int argc, char** argv, Request& request) {
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string_view value = argv[i + 1];
    if (name == "--") break;
    const bool ok = name == "--kind"     ? KindOrEach(value, request)
                    : name == "--pages"  ? Positive(value, request.pages)
                    : name == "--memory" ? Positive(value, request.memoryMiB)
                    : name == "--cpu"    ? Positive(value, request.cpuSeconds)
                    : name == "--plain-copy" ? NonEmpty(value, request.plainCopy)
                                             : false;
    if (!ok) return false;
  }
  if (i >= argc || std::string_view(argv[i]) != "--") return false;
  if (request.each) {
    if ((argc - i - 1) % 2 != 0 || i + 1 == argc || !request.plainCopy.empty()) return false;
    for (int k = i + 1; k + 1 < argc; k += 2) {
      FileKind kind = FileKind::kAny;
      if (!KindNamed(argv[k], kind) || std::string_view(argv[k + 1]).empty()) return false;
      request.files.emplace_back(kind, argv[k + 1]);
    }
    return request.pages > 0 && request.memoryMiB > 0 && request.cpuSeconds > 0;
  }
  if (i + 2 != argc) return false;
  request.file = argv[i + 1];
  // A plain copy is the toolkit's, of a PDF.
  if (!request.plainCopy.empty() && request.kind != FileKind::kPdf) return false;
  return request.pages > 0 && request.memoryMiB > 0 && request.cpuSeconds > 0 && !request.file.empty();
}

// Each file in turn, its lines after its number and its verdict after
// them; a file too large for the bound is left without one.
int CheckEach(const Request& request, const OwnLimits& limits) {
  for (std::size_t n = 0; n < request.files.size(); ++n) {
    const auto& [kind, file] = request.files[n];
    Say(kFile, std::to_string(n));
    if (TooLargeToCheck(file, limits.memoryMiB)) {
      Say(kVerdict, kVerdictNone);
      continue;
    }
    bool opens = false;
    const auto check = [&] {
      try {
        opens = FileOpens(file, kind, request.pages);
      } catch (...) {
        // Whatever a library throws, the file does not open.
      }
    };
    if (!RunOnStack(kStackBytes, check)) return kOutOfMemory;
    Say(kVerdict, opens ? kVerdictOpens : kVerdictRefused);
  }
  return kOpens;
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (!Parse(argc, argv, request)) return kUsage;
  std::set_new_handler([] { ::_exit(kOutOfMemory); });
  // One heap for both threads: the check's thread would otherwise reserve
  // an arena of its own, 128 MiB of address space for a moment.
  ::mallopt(M_ARENA_MAX, 1);
  // The codecs take and free their working memory for each strip of a
  // page. Handed back to the system each time, it came back as fresh
  // pages for the next strip, a few hundred times a page, which cost more
  // than decoding the strip; kept in the heap, it serves the next strip.
  // Only what is larger than any strip's working memory is mapped apart.
  ::mallopt(M_MMAP_THRESHOLD, kMappedApart);
  ::mallopt(M_TRIM_THRESHOLD, kKeptFree);
  const OwnLimits limits = LimitSelf(request.memoryMiB, request.cpuSeconds);
  if (!limits.set) return kNoBounds;
  if (limits.memoryMiB < request.memoryMiB) {
    Say(kShrunk, "CheckMemoryBound " + std::to_string(request.memoryMiB) + " MiB asked, " +
                     std::to_string(limits.memoryMiB) + " MiB taken (the hard limit of address space)");
  }
  if (limits.cpuSeconds < request.cpuSeconds) {
    Say(kShrunk, "CheckTimeBound " + std::to_string(request.cpuSeconds) + " s of processor time asked, " +
                     std::to_string(limits.cpuSeconds) + " s taken (the hard limit of processor time)");
  }
  if (request.each) return CheckEach(request, limits);
  if (TooLargeToCheck(request.file, limits.memoryMiB)) {
    // The bound judged by, which a hard limit may have made smaller.
    Say(kMemoryTaken, std::to_string(limits.memoryMiB));
    return kTooLarge;
  }
  bool opens = false;
  const auto check = [&] {
    try {
      opens = FileOpens(request.file, request.kind, request.pages, request.plainCopy);
    } catch (...) {
      // Whatever a library throws, the file does not open.
    }
  };
  if (!RunOnStack(kStackBytes, check)) {
    return kOutOfMemory;
  }
  return opens ? kOpens : kRefused;
}
