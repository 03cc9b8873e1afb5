#include "adapters/frame/file_check_process.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "adapters/frame/bound_setting.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/page_loop.h"
#include "bll/case_hosts.h"
#include "checker/check_protocol.h"
#include "checker/program_path.h"
#include "engine/adapter_runtime.h"
#include "platform/process/bounded_child.h"

namespace brivo::adapters {

namespace {

constexpr HostSetting kCheckMemoryBound{"CheckMemoryBound", "1024"};
constexpr HostSetting kCheckTimeBound{"CheckTimeBound", "60"};
// A checker that says more is cut short in the log, not in its check.
constexpr int kMaxLoggedLines = 100;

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

// How a check ended that gave no verdict; empty for one that did.
std::string Cause(const proc::ChildEnd& end, int32_t memoryMiB) {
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
        return "too large to check under CheckMemoryBound (" + std::to_string(memoryMiB) + " MiB)";
      }
      if (end.value == check::kNoBounds) return "its bounds could not be set";
      return "exit status " + std::to_string(end.value);
  }
  return {};
}

// A checker ended before its rewrite took the file's place leaves it.
void RemoveLeftRewrite(const std::string& file) {
  const std::filesystem::path path(file);
  const std::string name = path.filename().string();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ec)) {
    if (check::IsRewriteOf(entry.path().filename().string(), name)) std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace

std::string CheckerLineLogged(const std::string& file, std::string_view line) {
  const check::Said said = check::Parse(line);
  if (said.tag == check::kNote) return "PDF " + file + ": " + said.text;
  if (said.tag == check::kDamage) return "damaged PDF " + file + ": " + said.text;
  if (said.tag == check::kToolkit) return "PDF " + file + " refused by the toolkit: " + said.text;
  if (said.tag == check::kRewritten) return "PDF " + file + " written again by qpdf in a plain form the toolkit loads";
  if (said.tag == check::kShrunk) return "the check of " + file + ": the bound had to shrink: " + said.text;
  return {};
}

bool FileOpensInChecker(const std::string& file, FileKind kind) {
  const std::string& id = ThreadAdapterState().g_strQueryOrIPID;
  const auto log = [&](const std::string& text) { runtime::Log(runtime::NowText() + ":" + text + ";ID:" + id); };
  const int32_t seconds = BoundSetting(kCheckTimeBound);
  const check::Bounds bounds{DocPageBound(), BoundSetting(kCheckMemoryBound), seconds};
  int lines = 0;
  const proc::ChildEnd end = proc::RunBounded(
      check::CheckerProgram(), check::Arguments(check::CheckerProgram(), file, KindWord(kind), bounds),
      std::chrono::seconds(seconds), [&](std::string_view line) {
        if (++lines > kMaxLoggedLines) return;
        if (const std::string text = CheckerLineLogged(file, line); !text.empty()) log(text);
      });
  if (lines > kMaxLoggedLines) {
    log("the check of " + file + ": " + std::to_string(lines - kMaxLoggedLines) + " more notes not logged");
  }
  if (const std::string cause = Cause(end, bounds.memoryMiB); !cause.empty()) {
    log("the check of " + file + " ended: " + cause);
    RemoveLeftRewrite(file);
    return false;
  }
  return end.value == check::kOpens;
}

}  // namespace brivo::adapters
