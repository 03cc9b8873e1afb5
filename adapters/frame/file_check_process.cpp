#include "adapters/frame/file_check_process.h"

#include <signal.h>
#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "adapters/frame/bound_setting.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/page_loop.h"
#include "bll/case_hosts.h"
#include "checker/check_protocol.h"
#include "checker/file_identity.h"
#include "checker/program_path.h"
#include "engine/adapter_runtime.h"
#include "platform/image/file_bytes.h"
#include "platform/process/bounded_child.h"

namespace brivo::adapters {

namespace {

constexpr HostSetting kCheckMemoryBound{"CheckMemoryBound", "1024"};
constexpr HostSetting kCheckTimeBound{"CheckTimeBound", "60"};
// A checker that says more is cut short in the log, not in its check.
constexpr int kMaxLoggedLines = 100;

// Checker processes this thread has started.
thread_local std::size_t t_checkersStarted = 0;

std::string_view KindWord(FileKind kind) {
  switch (kind) {
    case FileKind::kPdf:
      return check::kKindPdf;
    case FileKind::kImage:
      return check::kKindImage;
    case FileKind::kAny:
      break;
  }
  return check::kKindAny;
}

std::string NotClaimedLogged(const std::string& file, const std::string& why) { return file + " not claimed: " + why; }

// The address-space bound the checker took, in MiB; 0 when it did not say.
int32_t MemoryTaken(const std::vector<std::string>& said) {
  int32_t taken = 0;
  for (const std::string& line : said) {
    const check::Said words = check::Parse(line);
    if (words.tag != check::kMemoryTaken) continue;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(words.text.data(), words.text.data() + words.text.size(), value);
    if (ec == std::errc() && end == words.text.data() + words.text.size() && value > 0) taken = value;
  }
  return taken;
}

// A private folder for a checker's plain copy, made for one request and
// gone with everything in it when the request ends, however the checker
// ended: no other check's file is ever in it.
class CopyFolder {
 public:
  CopyFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "brivo-copy-XXXXXX").string();
    if (!ec && ::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~CopyFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  CopyFolder(const CopyFolder&) = delete;
  CopyFolder& operator=(const CopyFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

check::Bounds CheckBounds() {
  return {DocPageBound(), BoundSetting(kCheckMemoryBound), BoundSetting(kCheckTimeBound)};
}

std::string CheckEndLogged(const proc::ChildEnd& end, int32_t memoryMiB, const std::vector<std::string>& said) {
  using How = proc::ChildEnd::How;
  switch (end.how) {
    case How::kTimedOut:
      return "time";
    case How::kSignal:
      return end.value == SIGXCPU ? "time" : "signal " + std::to_string(end.value);
    case How::kNotStarted:
      return "not started (" + std::generic_category().message(end.value) + ")";
    case How::kNoStatus:
      return "no exit status (" + std::generic_category().message(end.value) + ")";
    case How::kExited:
      if (end.value == check::kOpens || end.value == check::kRefused) return {};
      if (end.value == check::kOutOfMemory) return "out of memory";
      if (end.value == check::kTooLarge) {
        // Under a hard limit below the setting the file was judged by the smaller bound.
        if (const int32_t taken = MemoryTaken(said); taken > 0 && taken < memoryMiB) {
          return "too large to check under the " + std::to_string(taken) + " MiB taken for CheckMemoryBound (" +
                 std::to_string(memoryMiB) + " MiB asked)";
        }
        return "too large to check under CheckMemoryBound (" + std::to_string(memoryMiB) + " MiB)";
      }
      if (end.value == check::kNoBounds) return "its bounds could not be set";
      return "exit status " + std::to_string(end.value);
  }
  return {};
}

std::string CheckerLineLogged(const std::string& file, std::string_view line) {
  const check::Said said = check::Parse(line);
  if (said.tag == check::kNote) return "PDF " + file + ": " + said.text;
  if (said.tag == check::kDamage) return "damaged PDF " + file + ": " + said.text;
  if (said.tag == check::kPicture) return "picture " + file + " refused: " + said.text;
  if (said.tag == check::kFound) return file + " refused: " + said.text;
  if (said.tag == check::kAllowance) return file + " refused at a bound: " + said.text;
  if (said.tag == check::kReplaced || said.tag == check::kUnread) return NotClaimedLogged(file, said.text);
  if (said.tag == check::kToolkit) return "PDF " + file + " refused by the toolkit: " + said.text;
  if (said.tag == check::kRewritten) return "PDF " + file + " kept as it came; the toolkit loads qpdf's plain copy of it";
  if (said.tag == check::kCut) return "PDF " + file + ": " + said.text + " cut, where readers would not find the cross-reference";
  if (said.tag == check::kUncut) return "PDF " + file + " refused: " + said.text;
  if (said.tag == check::kShrunk) return "the check of " + file + ": the bound had to shrink: " + said.text;
  return {};
}

namespace {

// Runs the checker on file; what it says goes to the log, and how it
// ended when it gave no verdict. Only the checker's own answer that the
// file opens or does not is a verdict.
FileVerdict RunChecker(const std::string& file, FileKind kind, const std::string& plainCopy) {
  const std::string& id = ThreadAdapterState().g_strQueryOrIPID;
  const auto log = [&](const std::string& text) { runtime::Log(runtime::NowText() + ":" + text + ";ID:" + id); };
  const check::Bounds bounds = CheckBounds();
  const int32_t seconds = bounds.cpuSeconds;
  ++t_checkersStarted;
  int lines = 0;
  std::vector<std::string> boundSaid;  // the checker's word on the bound it took
  std::optional<check::FileIdentity> checked;  // which file its verdict is about
  const proc::ChildEnd end = proc::RunBounded(
      check::CheckerProgram(), check::Arguments(check::CheckerProgram(), file, KindWord(kind), bounds, plainCopy),
      std::chrono::seconds(seconds), [&](std::string_view line) {
        const check::Said said = check::Parse(line);
        if (said.tag == check::kMemoryTaken) boundSaid.assign(1, std::string(line));
        if (check::FileIdentity identity; said.tag == check::kChecked && check::IdentityFromText(said.text, identity))
          checked = identity;
        if (++lines > kMaxLoggedLines) return;
        if (const std::string text = CheckerLineLogged(file, line); !text.empty()) log(text);
      });
  if (lines > kMaxLoggedLines) {
    log("the check of " + file + ": " + std::to_string(lines - kMaxLoggedLines) + " more notes not logged");
  }
  if (const std::string cause = CheckEndLogged(end, bounds.memoryMiB, boundSaid); !cause.empty()) {
    log("the check of " + file + " ended: " + cause);
    return {FileVerdict::Is::kUnjudged, "the check ended: " + cause};
  }
  if (end.value != check::kOpens) return {FileVerdict::Is::kDamaged, {}};
  // The file may have been put at the path after the checker's own look
  // and before its end: the verdict holds for the file checked alone, and
  // the file there now was never judged.
  const std::string why = checked ? check::NotTheFileChecked(file, *checked) : "the checker did not say which file it checked";
  if (!why.empty()) {
    log(NotClaimedLogged(file, why));
    return {FileVerdict::Is::kUnjudged, why};
  }
  return {FileVerdict::Is::kOpens, {}};
}

}  // namespace

std::vector<std::optional<check::FileIdentity>> OpenTogether(
    const std::vector<std::pair<std::string, FileKind>>& files) {
  std::vector<std::optional<check::FileIdentity>> opened(files.size());
  if (files.empty()) return opened;
  ++t_checkersStarted;
  const std::string& id = ThreadAdapterState().g_strQueryOrIPID;
  const check::Bounds bounds = CheckBounds();
  const int32_t seconds = bounds.cpuSeconds;
  std::vector<std::pair<std::string, std::string>> named;
  named.reserve(files.size());
  for (const auto& [file, kind] : files) named.emplace_back(std::string(KindWord(kind)), file);
  // The file said last, what was said of it, and which file it checked.
  std::optional<std::size_t> current;
  std::vector<std::string> said;
  std::optional<check::FileIdentity> checked;
  proc::RunBounded(
      check::CheckerProgram(), check::ArgumentsEach(check::CheckerProgram(), named, bounds),
      std::chrono::seconds(seconds), [&](std::string_view line) {
        const check::Said words = check::Parse(line);
        if (words.tag == check::kFile) {
          std::size_t n = 0;
          const auto [end, ec] = std::from_chars(words.text.data(), words.text.data() + words.text.size(), n);
          const bool number = ec == std::errc() && end == words.text.data() + words.text.size() && n < files.size();
          current = number ? std::optional<std::size_t>(n) : std::nullopt;
          said.clear();
          checked.reset();
          return;
        }
        if (!current) return;
        const std::string& file = files[*current].first;
        if (check::FileIdentity identity; words.tag == check::kChecked && check::IdentityFromText(words.text, identity))
          checked = identity;
        if (words.tag != check::kVerdict) {
          if (said.size() < static_cast<std::size_t>(kMaxLoggedLines)) said.emplace_back(line);
          return;
        }
        // Only a pass is taken from here, said once; any other file's own
        // check says why it has no pass.
        if (words.text == check::kVerdictOpens && checked) {
          for (const std::string& text : said) {
            if (const std::string logged = CheckerLineLogged(file, text); !logged.empty())
              runtime::Log(runtime::NowText() + ":" + logged + ";ID:" + id);
          }
          opened[*current] = checked;
        }
        current.reset();
      });
  return opened;
}

std::size_t CheckersStarted() { return t_checkersStarted; }

FileVerdict CheckInChecker(const std::string& file, FileKind kind) { return RunChecker(file, kind, {}); }

void LogNotClaimed(const std::string& file, const std::string& why) {
  runtime::Log(runtime::NowText() + ":" + NotClaimedLogged(file, why) + ";ID:" + ThreadAdapterState().g_strQueryOrIPID);
}

std::vector<uint8_t> PlainPdfCopy(const std::string& file) {
  const CopyFolder folder;
  if (folder.Path().empty()) return {};
  const std::string copy = folder.Path() + "/plain.pdf";
  if (!RunChecker(file, FileKind::kPdf, copy).Opens()) return {};
  try {
    return img::ReadFileBytes(copy, "PdfToolkit.LoadFromFile");
  } catch (const com::ComError&) {
    return {};
  }
}

}  // namespace brivo::adapters
