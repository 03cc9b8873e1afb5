// The daily log and the error texts of the context object.

#include <exception>
#include <mutex>

#include "common/common_main.h"
#include "common/date_time.h"
#include "common/file_system.h"
#include "common/log_append.h"
#include "common/user.h"
#include "platform/text/utf16.h"

namespace korm {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr int kMsgBoxExclamationOk = 48;

}  // namespace

bool clsCommonMain::CanLog(int32_t logLevel) const { return logLevel >= g_LogLevel; }

std::string clsCommonMain::GetErrDescription(const com::ComError* e, std::string_view strFun,
                                             std::string_view strMod) {
  if (!e) return {};
  std::string out = e->Description();
  out += kCrLf;
  out += GetString("Err_FunName");
  out += strFun;
  out += kCrLf;
  out += GetString("Err_MoudleName");
  out += strMod;
  return out;
}

std::string clsCommonMain::GetErrString(const com::ComError* e, std::string_view strFun, std::string_view strMod) {
  if (!e) return {};
  std::string out;
  out += GetString("Err_Time") + GeneralDate(Now()) + kCrLf;
  out += GetString("Err_User") + (g_User ? g_User->ID : std::string()) + kCrLf;
  out += GetString("Err_Source") + e->Source() + kCrLf;
  out += GetString("Err_Number") + std::to_string(e->Number()) + kCrLf;
  out += GetString("Err_Description") + GetErrDescription(e, strFun, strMod) + kCrLf;
  return out;
}

std::string clsCommonMain::GetErrString1(std::string_view strE, std::string_view strFun, std::string_view strMod) {
  std::string out;
  out += GetString("Err_Time") + GeneralDate(Now()) + kCrLf;
  out += GetString("Err_User") + (g_User ? g_User->ID : std::string()) + kCrLf;
  out += GetString("Err_Description") + std::string(strE) + kCrLf;
  out += GetString("Err_FunName") + std::string(strFun) + kCrLf;
  out += GetString("Err_MoudleName") + std::string(strMod) + kCrLf;
  return out;
}

void clsCommonMain::WriteLog(const std::string& strErrinf, std::string_view strPrj, bool ShowTip) {
  std::string project(strPrj);
  WriteLog(strErrinf, project, ShowTip);
}

void clsCommonMain::WriteLog(const std::string& strErrinf, std::string& strPrj, bool ShowTip) {
  // The log is the channel of last resort: nothing here may fail its caller.
  try {
    if (strPrj.empty()) strPrj = g_strAppName;
    clsFileSystem& fs = *g_fsN();
    const std::string folder = g_strBaseDirectory + "/LogFile";
    if (!fs.FolderExists(folder)) fs.CreateFolder(folder);
    const std::string file = folder + "/Errlog" + strPrj + DayStamp(Now()) + ".log";
    {
      // The file is opened without sharing: threads of this process take
      // turns instead of losing their entries to each other.
      static std::mutex writers;
      const std::lock_guard<std::mutex> turn(writers);
      AppendLogEntry(file, text::ToUtf16LeBytes(strErrinf + kCrLf));
    }
    if (!g_UnAttendedExecution && ShowTip) {
      MsgBox(strErrinf, kMsgBoxExclamationOk, GetString("MsgBox_Title_Error"));
    }
  } catch (...) {
  }
}

}  // namespace korm
