// One language per run: the host's own words (progress, summary, states,
// listings) speak the language the engine's texts speak, chosen by the
// locale or by --lang in the forms users type.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>

#include "host/base_directory.h"
#include "host/embedded_files.h"
#include "host/user_language.h"
#include "platform/http/errors.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/scoped_env.h"

namespace {

using testsupport::ScopedEnv;

using hosttest::Outcome;
using hosttest::RunInProcess;

TEST(RunLanguage, LangTakesTheFormsUsersType) {
  const std::vector<std::string> files = {"en-US", "zh-CN"};
  const struct {
    const char* typed;
    const char* code;  // empty: refused
  } cases[] = {
      {"zh_CN", "zh-CN"}, {"zh", "zh-CN"},    {"zh-CN", "zh-CN"},       {"ZH-cn", "zh-CN"}, {"zh_CN.UTF-8", "zh-CN"},
      {"en", "en-US"},    {"en-US", "en-US"}, {"en_us", "en-US"},       {"EN", "en-US"},    {"en_GB", "en-US"},
      {"fr", ""},         {"", ""},           {"fr_FR.UTF-8", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(brivo::host::MatchLanguage(files, c.typed), c.code) << c.typed;
}

// Whether text holds word with no letter either side.
bool HasWord(const std::string& text, const std::string& word) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at > 0 && letter(text[at - 1]);
    const bool after = at + word.size() < text.size() && letter(text[at + word.size()]);
    if (!before && !after) return true;
  }
  return false;
}

// The words of an English line a translation must not keep: those of three
// letters or more that kept does not hold as they are (names of commands,
// options, fields and paths stay).
std::vector<std::string> EnglishWords(const std::string& english, const std::string& kept) {
  std::vector<std::string> words;
  const std::regex word("[A-Za-z]{3,}");
  for (std::sregex_iterator it(english.begin(), english.end(), word), end; it != end; ++it) {
    if (!HasWord(kept, it->str())) words.push_back(it->str());
  }
  return words;
}

// The texts of a language file whose ids begin with prefix.
std::map<std::string, std::string> LanguageIDs(std::string_view file, const std::string& prefix) {
  std::map<std::string, std::string> ids;
  const std::string text(file);
  const std::regex entry("<string id=\"(" + prefix + "[^\"]+)\" value=\"([^\"]*)\"/>");
  for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
    ids.emplace((*it)[1].str(), (*it)[2].str());
  return ids;
}

std::size_t Placeholders(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) ++count;
  return count;
}

// A text in one language file and not in the other falls back to English
// in a Chinese run; a translation that lost or gained a "%s" drops or
// misplaces what the line names.
TEST(RunLanguage, BothLanguageFilesHoldTheSameHostTexts) {
  const auto english = LanguageIDs(korm::dal::res::HostLanguageEnUS(), "Host_");
  const auto chinese = LanguageIDs(korm::dal::res::HostLanguageZhCN(), "Host_");
  EXPECT_GT(english.size(), 90U);
  for (const auto& [id, text] : english) {
    const auto it = chinese.find(id);
    if (it == chinese.end()) {
      ADD_FAILURE() << id << " has no Chinese text";
      continue;
    }
    EXPECT_EQ(Placeholders(it->second), Placeholders(text)) << id << ": " << it->second;
  }
  for (const auto& [id, text] : chinese) EXPECT_TRUE(english.contains(id)) << id << " has no English text";
}

class RunLanguageOfABase : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    // A case of a site without adapter ends in error: a summary with every label.
    hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, PubNO, DownloadStatusID, IsDeleted, CreatedBy) "
                               "VALUES ('" + id + "', '90', 'GB2345678', '0', '0', 'brivo')");
  }
  testsupport::TempDir work;
  std::string base = work / "base";
  std::string id = "{0B0B0B0B-0000-4000-8000-000000000090}";
};

TEST_F(RunLanguageOfABase, LangIsRefusedNamingTheAvailableOnes) {
  // Every command takes --lang, also before the command, and refuses a
  // language the base has no file of.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"download", "--base", base, "--all", "--lang", "fr"},
        {"cases", "--base", base, "--lang", "fr"},
        {"--lang", "fr", "site", "list", "--base", base},
        {"setting", "show", "--lang=fr", "--base", base}}) {
    const Outcome o = RunInProcess(args);
    EXPECT_EQ(o.code, 2) << args[0];
    EXPECT_NE(o.err.find("no language file for 'fr'"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("(available: en-US, zh-CN)"), std::string::npos) << o.err;
  }
  for (const char* command : {"download", "list"}) {
    const Outcome help = RunInProcess({command, "--base", base, "--help"});
    EXPECT_NE(help.out.find("en-US, zh-CN"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("zh_CN, zh, en"), std::string::npos) << help.out;
  }
}

// Every label of the run in the run's language, none of the other's.
TEST_F(RunLanguageOfABase, ARunSpeaksOneLanguage) {
  const std::vector<std::string> english = {"Downloading 1 case...", "Summary:", "  site 90  Error",
                                            "    error: ", "    files: none"};
  const std::vector<std::string> chinese = {"正在下载 1 个案件……", "汇总：", "  网站 90  错误", "    错误：",
                                            "    文件：无"};
  const struct {
    const char* locale;
    std::vector<std::string> lang;  // the --lang option, if any
    const std::vector<std::string>& shown;
    const std::vector<std::string>& absent;
  } cases[] = {
      {"zh_CN.UTF-8", {}, chinese, english},
      {"C", {}, english, chinese},
      {"C", {"--lang", "zh"}, chinese, english},
      {"zh_CN.UTF-8", {"--lang", "en"}, english, chinese},
      {"zh_CN.UTF-8", {"--lang=en_US"}, english, chinese},
  };
  for (const auto& c : cases) {
    const ScopedEnv locale("LC_ALL", c.locale);
    std::vector<std::string> args = {"download", "--base", base, "--items", "basic", id};
    args.insert(args.end(), c.lang.begin(), c.lang.end());
    const Outcome o = RunInProcess(args);
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    for (const std::string& label : c.shown) EXPECT_NE(o.out.find(label), std::string::npos) << label << "\n" << o.out;
    for (const std::string& label : c.absent) EXPECT_EQ(o.out.find(label), std::string::npos) << label << "\n" << o.out;
    const bool inChinese = &c.shown == &chinese;
    EXPECT_NE(o.err.find(inChinese ? "有案件以错误结束" : "a case ended in error"), std::string::npos) << o.err;
  }
}

TEST_F(RunLanguageOfABase, ListingsSpeakTheLocalesLanguage) {
  const struct {
    const char* locale;
    std::vector<std::string> args;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"zh_CN.UTF-8", {"cases"}, {"网站", "状态", "等待", "第 1 页，共 1 页"}, {"SITE", "STATUS", "Waiting", "page"}},
      {"C", {"cases"}, {"SITE", "IPNO", "STATUS", "Waiting", "1 of 1 cases (page 1 of 1)"}, {"网站", "等待"}},
      {"zh_CN.UTF-8", {"cases"}, {"自编号"}, {"IPNO"}},
      {"zh_CN.UTF-8", {"site", "list"}, {"网站", "名称"}, {"SITE", "NAME"}},
      {"zh_CN.UTF-8", {"init"}, {"基础目录已就绪"}, {"Base directory ready"}},
      {"zh_CN.UTF-8", {"cases", "--page", "x"}, {"用法见“brivo cases --help”"}, {"Try 'brivo"}},
  };
  for (const auto& c : cases) {
    const ScopedEnv locale("LC_ALL", c.locale);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--base", base});
    const Outcome o = RunInProcess(args);
    const std::string all = o.out + o.err;
    for (const std::string& text : c.shown) EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
    for (const std::string& text : c.absent) EXPECT_EQ(all.find(text), std::string::npos) << text << "\n" << all;
  }
}

// Each sentence the request object gives a transfer that got no answer
// has its text in both language files, the English one word for word, so
// the run's language can take its place.
TEST(RunLanguage, EveryTransportSentenceIsInBothLanguageFiles) {
  const std::map<std::string, std::string> english = LanguageIDs(korm::dal::res::HostLanguageEnUS(), "Net_");
  const std::map<std::string, std::string> chinese = LanguageIDs(korm::dal::res::HostLanguageZhCN(), "Net_");
  for (const int32_t code : {http::kErrTimeout, http::kErrInternal, http::kErrInvalidUrl, http::kErrUnrecognizedScheme,
                             http::kErrNameNotResolved, http::kErrOperationCancelled, http::kErrCannotConnect,
                             http::kErrConnectionError, http::kErrInvalidServerResponse, http::kErrRedirectFailed,
                             http::kErrSecureChannel, http::kErrSecureFailure}) {
    const std::string id = "Net_" + std::to_string(code);
    EXPECT_EQ(english.contains(id) ? english.at(id) : "", http::WinHttpErrorText(code)) << id;
    EXPECT_TRUE(chinese.contains(id)) << id;
  }
}

// A request that got no answer is told in the run's language too: the
// request object's sentence, then the transport's own words.
TEST_F(RunLanguageOfABase, TransportFailuresSpeakTheRunsLanguage) {
  std::string closed;
  {
    const testsupport::FixtureServer gone;
    closed = gone.Url("");
  }
  hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + closed + "' WHERE NameE = 'USPatFTServer'");
  const std::string us = "{0B0B0B0B-0000-4000-8000-000000000031}";
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, RegNO, DownloadStatusID, IsDeleted, CreatedBy) "
                             "VALUES ('" + us + "', '30', '7654321', '0', '0', 'brivo')");
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
  // No status to show: the reason, the address and where to look.
  const struct {
    const char* locale;
    std::vector<std::string> shown;
    const char* absent;
  } cases[] = {
      {"zh_CN.UTF-8",
       {"无法与服务器建立连接 (", "；地址：" + closed, "；请检查网络连接、代理（--proxy HOST:PORT）和网站地址（brivo site show 30）"},
       "could not be established"},
      {"C",
       {"A connection with the server could not be established (", "; address: " + closed,
        "; check the network connection, the proxy (--proxy HOST:PORT) and the site's address (brivo site show 30)"},
       "无法与服务器"},
  };
  for (const auto& c : cases) {
    const ScopedEnv locale("LC_ALL", c.locale);
    const Outcome o = RunInProcess({"download", "--base", base, "--items", "basic", us});
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    for (const std::string& shown : c.shown) EXPECT_NE(o.out.find(shown), std::string::npos) << shown << "\n" << o.out;
    EXPECT_EQ(o.out.find(c.absent), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Status:"), std::string::npos) << o.out;
  }
}

// A base directory made by an earlier version has language files without
// the host's words: the built-in copy of the same language answers.
TEST_F(RunLanguageOfABase, AnOlderLanguageFileFallsBackToTheBuiltInOne) {
  work.Write("base/Resources/Languagezh-CN.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language>\n"
             "  <string id=\"Host_Summary\" value=\"总结：\"/>\n</Language>\n");
  const ScopedEnv locale("LC_ALL", "zh_CN.UTF-8");
  const Outcome o = RunInProcess({"download", "--base", base, "--items", "basic", id});
  EXPECT_NE(o.out.find("总结："), std::string::npos) << "the base's own file comes first\n" << o.out;
  EXPECT_NE(o.out.find("网站 90  错误"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("Host_"), std::string::npos) << o.out;
}

// The refusals of the commands speak the run's language, whether --lang or
// the locale chose it, down to the "brivo COMMAND:" line and the help hint;
// a run in "C" keeps them English, word for word.
TEST_F(RunLanguageOfABase, RefusalsSpeakTheRunsLanguage) {
  const std::string site1 = "{0B0B0B0B-0000-4000-8000-000000000001}";
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, PubNO, AppNO, DownloadStatusID, IsDeleted, CreatedBy) "
                             "VALUES ('" + site1 + "', '1', 'CN1234567A', '201010123456.7', '0', '0', 'brivo')");
  hosttest::ExecInBase(base, "INSERT INTO CaseInfo (ID, SiteID, IPNO, DownloadStatusID, IsDeleted, CreatedBy) "
                             "VALUES ('{0B0B0B0B-0000-4000-8000-000000000030}', '30', 'D51234', '0', '0', 'brivo')");
  hosttest::ExecInBase(base, "UPDATE Site SET URL = '' WHERE ID = 251");
  const std::string missing = work / "missing";
  enum class Chosen { kLangOption, kLcAll, kLang };
  const struct {
    Chosen chosen;  // how the Chinese run is asked for
    std::vector<std::string> args;
    std::string chinese;
    std::string english;
  } cases[] = {
      {Chosen::kLcAll,
       {"setting", "set", "x", "--base", base},
       "brivo setting set：请给出设置键及其值\n用法见“brivo setting set --help”。",
       "brivo setting set: give the setting key and its value\nTry 'brivo setting set --help'."},
      {Chosen::kLangOption,
       {"download", "--site", "1", "--site", "2", "--base", base},
       "brivo download：选项 --site 给出了不止一次",
       "brivo download: option --site is given more than once"},
      {Chosen::kLcAll, {"frob"}, "brivo frob：未知命令“frob”", "brivo frob: unknown command 'frob'"},
      {Chosen::kLcAll,
       {"site", "show", "4242", "--base", base},
       "没有这个网站：4242（见“brivo site list”）",
       "no such site: 4242 (see 'brivo site list')"},
      {Chosen::kLangOption,
       {"download", "--site", "4242", "--base", base},
       "没有编号为 4242 的网站（见“brivo site list”）",
       "no site with number 4242 (see 'brivo site list')"},
      {Chosen::kLcAll,
       {"case", "add", "--site", "7", "--app", "CN200810012345.6", "--base", base},
       "这个案件永远无法下载：网站 7 需要 Site.PageURL，但它为空：请用 'brivo site set 7 PageURL ADDRESS' 设置",
       "the case would never download: site 7 needs its Site.PageURL, which is empty: set it with "
       "'brivo site set 7 PageURL ADDRESS'"},
      {Chosen::kLangOption,
       {"download", "--site", "1", "--items", "xml", "--base", base},
       "案件 " + site1 + "：网站 1 不提供所要求的任何项目（xml）；它提供的是 basic, legal, doc, front, picture",
       "case " + site1 + ": site 1 offers none of the items asked for (xml); it offers basic, legal, doc, front, picture"},
      {Chosen::kLangOption,
       {"download", "--all", "--items", "bogus", "--base", base},
       "未知的下载项目“bogus”（可选：basic, legal, family, citations, doc, front, picture, xml）",
       "unknown work item 'bogus' (choose from basic, legal, family, citations, doc, front, picture, xml)"},
      {Chosen::kLcAll,
       {"setting", "show", "NoSuchKey", "--base", base},
       "没有设置项“NoSuchKey”（见“brivo setting show”）",
       "no setting 'NoSuchKey' (see 'brivo setting show')"},
      {Chosen::kLcAll,
       {"case", "add", "--site", "1", "--app", "CN201010123456.7", "--base", base},
       "网站 1 已有申请号为 201010123456.7 的案件：" + site1 + "（用“brivo download " + site1 + "”下载它）",
       "site 1 already has a case with application number 201010123456.7: " + site1 + " (download it with 'brivo "
       "download " + site1 + "')"},
      {Chosen::kLangOption,
       {"site", "set-login", "1", "--base", base},
       "没有登录步骤，因此不需要登录信息（登录信息只会提交到网站的 Site.LoginURL，而它为空",
       "has no login step, so it needs no login (a login is posted only to a site's Site.LoginURL, which is empty"},
      {Chosen::kLcAll,
       {"list", "--site", "250", "--query", "Q", "--page", missing + ".html", "--base", base},
       "无法读取页面 " + missing + ".html：没有那个文件或目录",
       "cannot read the page " + missing + ".html: No such file or directory"},
      {Chosen::kLang,
       {"list", "--site", "90", "--query", "Q", "--url", "http://127.0.0.1:9/", "--base", base},
       "网站 90 没有适配器，因此 brivo list 无法遍历它的结果列表",
       "site 90 has no adapter, so brivo list cannot walk its result lists"},
      {Chosen::kLcAll,
       {"cases", "--page", "2", "--base", base},
       "没有第 2 页；最后一页是第 1 页（3 个案件，每页 50 个）",
       "there is no page 2; the last is page 1 (3 cases, 50 a page)"},
      {Chosen::kLangOption,
       {"cases", "--site", "999", "--base", base},
       "没有编号为 999 的网站（见“brivo site list”）",
       "no site with number 999 (see 'brivo site list')"},
      {Chosen::kLcAll,
       {"list", "--site", "251", "--query", "Q", "--page", missing + ".html", "--base", base},
       "网站 251 没有 Site.URL 可用来解读保存页面中的链接：请给出 --page-url",
       "site 251 has no Site.URL to read a saved page's links against: give --page-url"},
      {Chosen::kLang,
       {"config", "set-password", "--base", base},
       "brivo config set-password：标准输入上没有密码",
       "brivo config set-password: no password on standard input"},
      {Chosen::kLangOption,
       {"config", "set-password", "--database", "Nope", "--base", base},
       "没有数据库“Nope”（在 " + base + "/Config/Brivo.xml 中）",
       "no database \"Nope\" in " + base + "/Config/Brivo.xml"},
      {Chosen::kLcAll,
       {"--frob", "cases", "--base", base},
       "命令之前只能给出 --base 和 --lang",
       "only --base and --lang may come before the command"},
      {Chosen::kLang,
       {"cases", "--base", missing},
       "brivo cases：" + missing + " 处没有基础目录（缺少 " + missing + "/Config/Brivo.xml）；请先运行“brivo init " +
           missing + "”",
       "brivo cases: no base directory at " + missing + " (" + missing + "/Config/Brivo.xml is missing); run 'brivo init " +
           missing + "' first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    const ScopedEnv messages("LC_MESSAGES", nullptr);
    {
      const ScopedEnv all("LC_ALL", c.chosen == Chosen::kLcAll ? "zh_CN.UTF-8" : c.chosen == Chosen::kLang ? nullptr : "C");
      const ScopedEnv lang("LANG", c.chosen == Chosen::kLang ? "zh_CN.UTF-8" : "C");
      std::vector<std::string> args = c.args;
      if (c.chosen == Chosen::kLangOption) args.insert(args.end(), {"--lang", "zh"});
      const Outcome o = RunInProcess(args, "");
      EXPECT_NE(o.code, 0);
      EXPECT_NE(o.err.find(c.chinese), std::string::npos) << o.err;
      // The command line's own words ("case add", option values) stay as typed.
      std::string typed = c.chinese;
      for (const std::string& arg : c.args) typed += " " + arg;
      for (const std::string& word : EnglishWords(c.english, typed))
        EXPECT_FALSE(HasWord(o.err, word)) << "'" << word << "' stayed English\n" << o.err;
    }
    const ScopedEnv all("LC_ALL", "C");
    const Outcome o = RunInProcess(c.args, "");
    EXPECT_NE(o.code, 0);
    EXPECT_NE(o.err.find(c.english), std::string::npos) << o.err;
    EXPECT_TRUE(std::none_of(o.err.begin(), o.err.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }))
        << "not English alone\n" << o.err;
  }
}

// The warning of a password stored under the built-in key is in the run's
// language too, as the command's other words are.
TEST_F(RunLanguageOfABase, TheDefaultKeyWarningSpeaksTheRunsLanguage) {
  const ScopedEnv key("KORM_CIPHER_KEY", nullptr);
  const ScopedEnv messages("LC_MESSAGES", nullptr);
  const ScopedEnv lang("LANG", "C");
  const struct {
    const char* locale;
    std::string shown;
    std::string absent;
  } cases[] = {
      {"zh_CN.UTF-8", "brivo config set-password：警告：未设置 KORM_CIPHER_KEY；密码用内置的默认密钥加密", "warning"},
      {"C", "brivo config set-password: warning: KORM_CIPHER_KEY is not set; the password is enciphered under the "
            "built-in default key", "警告"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const ScopedEnv all("LC_ALL", c.locale);
    const Outcome o = RunInProcess({"config", "set-password", "--base", base}, "s3cret\n");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find(c.shown), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(c.absent), std::string::npos) << o.err;
  }
}

}  // namespace
