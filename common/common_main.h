#pragma once
// clsCommonMain: the context object of one thread. It carries the thread's
// directories, configuration attributes, log level, user, language tables
// and shared service objects, and offers the common services.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/log_level.h"
#include "platform/com/dictionary.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"

namespace re {
class RegExp;
}

namespace korm {

class clsBlowfish;
class clsFileSystem;
class clsOrganization;
class clsSystemInfo;
class clsUser;

class clsCommonMain : public com::Object {
 public:
  clsCommonMain();
  ~clsCommonMain() override;
  std::string TypeName() const override { return "clsCommonMain"; }

  // ---- Public state --------------------------------------------------------
  std::string g_strBaseDirectory;
  std::string g_strVMBaseDirectory;
  std::string g_strAppName;
  std::string g_SysID;
  std::string g_SysVer;
  std::string g_strWebServer;
  int32_t g_LogLevel = llAll;
  bool g_UnAttendedExecution = false;
  std::shared_ptr<clsOrganization> g_Organization;
  std::shared_ptr<clsUser> g_User;
  std::string g_DefaultLangCode;
  std::string g_CurrentLangCode;

  // Shared objects of the thread, created on first read.
  const std::shared_ptr<clsFileSystem>& g_fsN();
  void set_g_fsN(std::shared_ptr<clsFileSystem> value) { fs_ = std::move(value); }
  const std::shared_ptr<re::RegExp>& g_re();
  void set_g_re(std::shared_ptr<re::RegExp> value) { re_ = std::move(value); }
  const std::shared_ptr<clsBlowfish>& g_enc();
  void set_g_enc(std::shared_ptr<clsBlowfish> value) { enc_ = std::move(value); }
  const std::shared_ptr<clsSystemInfo>& g_sys();
  void set_g_sys(std::shared_ptr<clsSystemInfo> value) { sys_ = std::move(value); }
  const com::DictionaryRef& g_AllLangCodeDic();
  void set_g_AllLangCodeDic(com::DictionaryRef value) { langCodes_ = std::move(value); }

  // ---- Start-up and configuration -----------------------------------------
  // Stores the directories and the application name, keys the cipher, reads
  // <base>/Config/<AppName>.xml and makes this object the thread's current
  // context. Errors 13 (LogLevel no number) and 9 (empty LangCode element)
  // reach the caller; the object is then not made current.
  void Init(std::string strBaseDirectory, std::string strAppName, std::string strVMBaseDirectory);

  // ---- Daily log and error texts -------------------------------------------
  std::string GetErrDescription(const com::ComError* e, std::string_view strFun, std::string_view strMod);
  bool CanLog(int32_t logLevel = llErr) const;
  std::string GetErrString(const com::ComError* e, std::string_view strFun, std::string_view strMod);
  std::string GetErrString1(std::string_view strE, std::string_view strFun, std::string_view strMod);
  // Appends one entry to <base>/LogFile/Errlog<project><yyyyMMdd>.log; never
  // fails. An empty strPrj is set to the application name.
  void WriteLog(const std::string& strErrinf, std::string& strPrj, bool ShowTip = true);
  void WriteLog(const std::string& strErrinf, std::string_view strPrj = {}, bool ShowTip = true);

  // ---- Text, pattern, dictionary and date services --------------------------
  std::string SPrintF(std::string_view FormatString, const std::vector<com::Variant>& Parms);
  std::string GetGUID();
  std::string GetAbsolutePath(std::string_view strPath);
  com::Variant ISGuid(std::string_view strVal);
  std::string DicToString(const com::Dictionary* dic, std::string_view KeySplitChar = ";",
                          std::string_view ItemSplitChar = "");
  com::DictionaryRef StringToDic(std::string_view strKeyList, std::string_view KeySplitChar = ";",
                                 std::string_view ItemSplitChar = "");
  int32_t FirstIndex(std::string_view strValue, std::string_view strFind, int32_t lngStart);
  int32_t ReplaceAll(std::string& strValue, std::string_view strFind, std::string_view strReplaceTo = " ");
  std::string GetLastPart(std::string_view strValue, std::string_view strSplit);
  void GetDesktopRect(int32_t& left, int32_t& tOp, int32_t& Width, int32_t& Height, bool ReturnAsTwips = false);
  int32_t Ceil(float n);
  bool PropertyExists(const com::Object& obj, std::string_view strPropertyName, int kind = 0);
  bool RegMatch(std::string_view strValue, std::string_view strPattern, std::string& strRet1,
                std::string& strRet2, std::string& strRet3);
  bool RegMatch(std::string_view strValue, std::string_view strPattern);
  bool RegMatch(std::string_view strValue, std::string_view strPattern, std::string& strRet1);
  bool RegMatch(std::string_view strValue, std::string_view strPattern, std::string& strRet1, std::string& strRet2);
  std::string TrimChar(std::string_view strValue, std::string_view strChar);
  std::string GetCookie(std::string_view strUrlName, std::string_view strCookieName);
  bool SetCookie(std::string_view strUrlName, std::string_view strCookieName, std::string_view strCookieValue);

  // ---- Localised texts ------------------------------------------------------
  std::string GetString(const com::Variant& ID, int32_t SubString = 1, const std::string& DefaultValue = "");
  std::string GetLocalizedString(std::string_view strVal);
  std::string SysName();
  std::string SysDes();
  int MsgBox(const std::string& Prompt, int Buttons = 0, const std::string& Title = "",
             const std::string& ResourceIcon = "", int32_t hWndOwner = 0);

  std::string ComputeDate(std::string_view strValue, std::string_view strDay, std::string_view strMonth,
                          std::string_view strYear);
  std::string ComputeDateEx(std::string_view strValue, std::string_view strFormula);
  void SetAttributeValue(com::Object& objPers, std::string_view pName, const com::Variant& Value);
  void SwapString(std::string& strVal1, std::string& strVal2);
  bool AllBitSet(int32_t lngValue, int32_t lngBits) const { return (lngValue & lngBits) == lngBits; }
  bool AnyBitSet(int32_t lngValue, int32_t lngBits) const { return (lngValue & lngBits) != 0; }
  std::string JSRnd();

 private:
  using LangTable = com::Dictionary;
  void LoadConfig();
  void ParseLangCodes(const std::string& langCode);
  const LangTable& GetLangTable();

  std::shared_ptr<clsFileSystem> fs_;
  std::shared_ptr<re::RegExp> re_;
  std::shared_ptr<clsBlowfish> enc_;
  std::shared_ptr<clsSystemInfo> sys_;
  com::DictionaryRef langCodes_;
  std::unordered_map<std::string, std::shared_ptr<LangTable>> langCache_;
};

using CommonMainRef = std::shared_ptr<clsCommonMain>;

// The thread's current context: the object most recently initialised on this
// thread, or nullptr.
CommonMainRef CurrentContext();

// Creates a context object and initialises it (the usual start on a thread).
CommonMainRef CreateCommonMain(std::string strBaseDirectory, std::string strAppName,
                               std::string strVMBaseDirectory);

// The hexadecimal Blowfish key (16 digits) that contexts key their cipher
// with: the setting KORM_CIPHER_KEY, or the built-in default when it is
// not set or empty. Raises 5 for a setting that is not 16 hex digits.
std::string CipherKeyHex();

// Sets the property named pName of objPers, converting Value by its kind
// (the shared rule of the context object and the data-access library).
void SetObjectAttribute(com::Object& objPers, std::string_view pName, const com::Variant& Value);

}  // namespace korm
