#include "adapters/frame/page_loop.h"

#include <charconv>

#include "adapters/frame/bound_setting.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/file_verdict.h"
#include "adapters/frame/work_item.h"
#include "bll/case_hosts.h"
#include "common/clock.h"
#include "engine/adapter_runtime.h"
#include "engine/runtime/file_write_failure.h"
#include "platform/fd/held_files.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr HostSetting kDocPageBound{"DocPageBound", "5000"};

}  // namespace

int32_t DocPageBound() { return BoundSetting(kDocPageBound); }

namespace {

// The check of a page file as the kind its name says; one found damaged
// goes, so nothing merges it later; one with no verdict is kept.
FileVerdict CheckPageFile(const std::string& file) {
  FileVerdict verdict = CheckFile(file, DownloadKind(file));
  if (verdict.is != FileVerdict::Is::kDamaged) return verdict;
  try {
    korm::clsFileSystem fs;
    if (fs.FileExists(file)) fs.DeleteFile(file, true);
  } catch (const std::exception&) {
    // The next fetch writes over it.
  }
  return verdict;
}

}  // namespace

bool PageFileWhole(const std::string& file) { return CheckPageFile(file).Opens(); }

std::optional<int32_t> ReadPageCount(std::string_view text, int32_t lngCurWork, std::string_view className) {
  // A cell's text may end in a line break as well as blanks.
  const std::string digits = ThreadCommon().TrimChar(text, " \t\r\n");
  int32_t count = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  const bool number = !digits.empty() && ec == std::errc() && end == digits.data() + digits.size() && count >= 0;
  if (number && count <= DocPageBound()) return count;
  runtime::Log(runtime::NowText() + ":page count \"" + std::string(text.substr(0, 64)) + "\" of " +
               std::string(className) + " is not a page count up to " + std::to_string(DocPageBound()) +
               ";ID:" + ThreadAdapterState().g_strQueryOrIPID);
  ParsingFormat(lngCurWork, "DownDoc", className);
  return std::nullopt;
}

bool FetchPageFile(int32_t lngCurWork, const std::string& file, const std::function<bool(const std::string&)>& fetch) {
  if (mc::IsCacheFileValid(file, lngCurWork)) return true;
  // A page whose check reached no verdict stays as it is, unfetched.
  if (const std::string cause = plat::WhyHeld(file); !cause.empty()) {
    mc::AddErrInfo(lngCurWork, mc::UnjudgedText(file, cause));
    return false;
  }
  for (int attempt = 0;; ++attempt) {
    if (!fetch(file)) {
      // A cached page found damaged, or what a failed fetch left, goes.
      PageFileWhole(file);
      return false;
    }
    const FileVerdict verdict = CheckPageFile(file);
    if (verdict.Opens()) return true;
    // Fetching again would not judge it either.
    if (verdict.Unjudged()) {
      mc::AddErrInfo(lngCurWork, mc::UnjudgedText(file, verdict.cause));
      return false;
    }
    runtime::Log(runtime::NowText() + ":errTime:" + std::to_string(attempt) + ";damaged page file:" + file +
                 ";ID:" + ThreadAdapterState().g_strQueryOrIPID);
    if (attempt >= mc::kMaxRetries) break;
    korm::CurrentClock().Sleep(mc::kRetryPause);
  }
  mc::AddErrInfo(lngCurWork, "The file is missing or damaged:" + file);
  return false;
}

PageLoop::PageLoop(int32_t lngCurWork, std::string_view className)
    : bit_(lngCurWork),
      className_(className),
      frontPageOnly_(lngCurWork != wtDownDoc),
      files_(com::Dictionary::Create()),
      firstPages_(com::Dictionary::Create()) {}

PageLoop::End PageLoop::Run(int32_t count, const std::function<DocPage(int32_t page)>& page) {
  if (count < 0 || count > DocPageBound() - total_) {
    ReadPageCount(std::to_string(static_cast<int64_t>(total_) + count), bit_, className_);
    return End::kRefused;
  }
  total_ += count;
  ++documents_;
  const int32_t last = frontPageOnly_ && count > 0 ? 1 : count;
  for (int32_t n = 1; n <= last; ++n) {
    if (!ReportPageProgress(bit_, static_cast<int32_t>(files_->Count()) + 1, total_)) return End::kStopped;
    const DocPage p = page(n);
    if (!FetchPageFile(bit_, p.file, p.fetch)) {
      // The whole document needs every page: one that still fails ends the run.
      if (!frontPageOnly_) return End::kFailed;
      continue;
    }
    files_->Set(com::Variant(p.file), com::Variant(p.title));
    if (n == 1) firstPages_->Set(com::Variant(p.file), com::Variant(p.title));
  }
  return End::kAll;
}

}  // namespace brivo::adapters
