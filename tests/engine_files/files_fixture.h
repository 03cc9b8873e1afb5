#pragma once
// Shared pieces of the case-file tests: a CaseInfo with its class map, a
// recording stand-in for the adapter thread's bookkeeping, and generated
// pictures and PDF files.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bll/entities/case_info.h"
#include "engine/files/case_work.h"
#include "engine/files/download_settings.h"
#include "tests/support/command_output.h"

namespace filestest {

inline constexpr char kCaseID[] = "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}";

// A class map for the CaseInfo table with ID as its key.
korm::dal::ClassMapRef CaseInfoClassMap();

// A case with the class map, the ID and the case type.
std::shared_ptr<brivo::CaseInfo> MakeCase(const std::string& caseType = "2", const std::string& id = kCaseID);

// Settings with the base directory and short file names.
brivo::DownloadSettings MakeSettings(const std::string& baseDir, int32_t cacheDays = 0);

// Records what the procedures report; pages to fetch are canned by URL.
class FakeCaseWork : public brivo::CaseWork {
 public:
  int32_t requested = 0;
  int32_t done = 0;
  bool reportAnswer = true;
  std::vector<std::string> reports;
  std::vector<std::string> errors;  // "bit:text"
  std::vector<uint8_t> body;
  std::map<std::string, std::string> pages;  // URL -> body; others fail

  int32_t RequestedWork() const override { return requested; }
  bool IsWorkRequested(int32_t bits) const override { return (requested & bits) != 0; }
  bool IsWorkDone(int32_t bit) const override { return !IsWorkRequested(bit) || (done & bit) != 0; }
  void SetWorkDone(int32_t bits) override { done |= bits & requested; }
  void AddErrInfo(int32_t bit, const std::string& text) override {
    if (IsWorkRequested(bit)) errors.push_back(std::to_string(bit) + ":" + text);
  }
  std::string GetWorkName(int32_t bit) const override { return "work" + std::to_string(bit); }
  std::string Text(const std::string& key) const override { return key; }
  void FileNotWritten(int32_t bit, const std::string& file, int32_t cause) override {
    AddErrInfo(bit, "not written:" + file + ":" + std::to_string(cause));
  }
  bool ReportStatus(const std::string& status) override;
  std::span<const uint8_t> ResponseBody() const override { return body; }
  bool GetPageData(int32_t lngCurWork, const std::string& strUrl, const std::string& strFile,
                   const std::string& strMethod, const std::string& strPostData,
                   const com::Dictionary* reqDic) override;
  std::vector<std::string> fetched;
  // The check a file on disk must pass: files named in refused fail it.
  std::vector<std::string> refused;
  mutable std::vector<std::string> checked;
  brivo::CachedFileCheck CachedFileChecker() const override;
};

// A JPEG of the given size in one grey value.
void WriteJpeg(const std::string& path, int width, int height, uint8_t grey = 200);
// A PDF of A4 pages made by the toolkit.
void WritePdf(const std::string& path, int pages);
// The output of a command (stdout), or "" when it failed.
using testsupport::CommandOutput;

}  // namespace filestest
