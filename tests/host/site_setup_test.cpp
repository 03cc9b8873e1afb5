// A site's setup with brivo's own commands, as the README and docs/commands.md give it: the
// address fields a site needs (shown, set, and asked for by case add), the
// system settings by their key, the logins a site's login step can use, and
// the cases case add refuses with what the site needs instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <tuple>

#include "host/base_directory.h"
#include "host/site_address_sources.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::Outcome;

Outcome Brivo(const std::vector<std::string>& args) { return hosttest::RunInProcess(args); }

// brivo with its standard input (site set-login reads the login there).
Outcome BrivoWithInput(const std::vector<std::string>& args, const std::string& input) {
  return hosttest::RunInProcess(args, input);
}

class SiteSetup : public ::testing::Test {
 protected:
  void SetUp() override { brivo::host::InitBaseDirectory(base); }
  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.end(), {"--base", base});
    return args;
  }
  std::string Value(const std::string& sql) const { return hosttest::ValueInBase(base, sql); }

  testsupport::TempDir work;
  std::string base = work / "base";
};

// Sites 5, 7, 60 and 70 read addresses the default rows leave empty: case add
// names the field and the command, which then makes the case acceptable.
TEST_F(SiteSetup, CaseAddNamesTheEmptyAddressFieldAndItsCommand) {
  const struct {
    std::vector<std::string> caseArgs;
    std::vector<std::string> fields;
  } cases[] = {
      {{"--site", "7", "--app", "CN200810012345.6"}, {"PageURL"}},
      {{"--site", "60", "--ipno", "JP2005-123456A"}, {"PageURL"}},
      {{"--site", "70", "--app", "KR1020050012345"}, {"PageURL"}},
      {{"--site", "5", "--app", "CN201010123456.7"}, {"PageURL", "LoginURL"}},
  };
  for (const auto& c : cases) {
    const std::string& site = c.caseArgs[1];
    SCOPED_TRACE("site " + site);
    std::vector<std::string> add = {"case", "add"};
    add.insert(add.end(), c.caseArgs.begin(), c.caseArgs.end());
    const Outcome refused = Brivo(Args(add));
    EXPECT_EQ(refused.code, 1);
    for (const std::string& field : c.fields) {
      EXPECT_NE(refused.err.find("Site." + field), std::string::npos) << refused.err;
      EXPECT_NE(refused.err.find("'brivo site set " + site + " " + field + " ADDRESS'"), std::string::npos)
          << refused.err;
    }
    const Outcome shown = Brivo(Args({"site", "show", site}));
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.out.find("(empty; needed: brivo site set " + site + " " + c.fields[0]), std::string::npos)
        << shown.out;
    for (const std::string& field : c.fields) {
      const Outcome set = Brivo(Args({"site", "set", site, field, "https://search.example.org/" + field}));
      ASSERT_EQ(set.code, 0) << set.err;
    }
    const Outcome added = Brivo(Args(add));
    EXPECT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(Value("SELECT " + c.fields[0] + " FROM Site WHERE ID = " + site),
              "https://search.example.org/" + c.fields[0]);
    EXPECT_NE(Brivo(Args({"site", "show", site})).out.find("https://search.example.org/" + c.fields[0]),
              std::string::npos);
  }
}

TEST_F(SiteSetup, SiteSetRefusesWhatIsNoAddressField) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"site", "set", "7", "Config", "x"}, 2, "unknown field 'Config'; the fields are URL, PageURL, LoginURL"},
      {{"site", "set", "7", "PageURL", "www.example.org/detail"}, 2, "must be an address beginning with http://"},
      {{"site", "set", "7", "PageURL", "http://a b"}, 2, "holds a blank or a control character"},
      {{"site", "set", "7", "PageURL", "http://"}, 2, "the PageURL must name a host after http://, not 'http://'"},
      {{"site", "set", "7", "URL", "https://:8080/detail"}, 2, "the URL must name a host after https://"},
      {{"site", "set", "7", "URL", "http://cprs.example.org:80x/"}, 2, "the URL must name a host"},
      {{"site", "set", "7", "PageURL"}, 2, "give the site number, the field and the address"},
      {{"site", "set", "4242", "URL", "http://x/"}, 1, "no such site: 4242"},
      {{"site", "show", "4242"}, 1, "no such site: 4242"},
  };
  for (const auto& c : cases) {
    const Outcome o = Brivo(Args(c.args));
    EXPECT_EQ(o.code, c.code) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  // Any letter case names the field; an empty address clears a field the
  // site's download does without.
  ASSERT_EQ(Brivo(Args({"site", "set", "7", "loginurl", "http://cprs.example.org/login"})).code, 0);
  EXPECT_EQ(Value("SELECT LoginURL FROM Site WHERE ID = 7"), "http://cprs.example.org/login");
  const Outcome cleared = Brivo(Args({"site", "set", "7", "LoginURL", ""}));
  ASSERT_EQ(cleared.code, 0) << cleared.err;
  EXPECT_NE(cleared.out.find("Site.LoginURL of site 7 (CPRS) cleared"), std::string::npos) << cleared.out;
  EXPECT_EQ(Value("SELECT LoginURL FROM Site WHERE ID = 7"), "");
}

// An address that names no path asks the same as with the path "/", which
// the adapters join their pages to: it is stored with it, and the line
// says what was stored. A path of its own is kept as typed.
TEST_F(SiteSetup, AnAddressWithoutAPathIsStoredWithOne) {
  const struct {
    const char* typed;
    const char* stored;
  } rows[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
      {"https://patents.example.org", "https://patents.example.org/"},
      {"HTTP://PATENTS.EXAMPLE.ORG", "HTTP://PATENTS.EXAMPLE.ORG/"},
      {"http://[::1]:8080", "http://[::1]:8080/"},
      {"http://patents.example.org?hl=en", "http://patents.example.org/?hl=en"},
      {"http://patents.example.org#top", "http://patents.example.org/#top"},
      {"http://patents.example.org/", "http://patents.example.org/"},
      {"http://patents.example.org/search", "http://patents.example.org/search"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    const Outcome o = Brivo(Args({"site", "set", "250", "URL", row.typed}));
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(Value("SELECT URL FROM Site WHERE ID = 250"), row.stored);
    const std::string as = std::string(" as ") + row.stored;
    EXPECT_EQ(o.out.find(as) != std::string::npos, std::string(row.typed) != row.stored) << o.out;
  }
}

// brivo site set 250 URL http://127.0.0.1:PORT, no closing slash: the
// case's page is asked at the site's address, and the case downloads.
TEST_F(SiteSetup, ASiteAddressWithoutAClosingSlashIsAsked) {
  testsupport::FixtureServer server;
  const std::string page = testsupport::ReadFileBytes(testsupport::FixturePath("sites/google/case_intl.html"));
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, testsupport::Reply::Ok(page));
  const std::string address = "http://" + server.HostPort();
  ASSERT_EQ(Brivo(Args({"site", "set", "250", "URL", address})).code, 0);
  const Outcome added = Brivo(Args({"case", "add", "--site", "250", "--ipno", "US7654321"}));
  ASSERT_EQ(added.code, 0) << added.err;
  const Outcome run = Brivo(Args({"download", "--all", "--items", "basic"}));
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("address: ;"), std::string::npos) << run.out;
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(Value("SELECT DownloadStatusID FROM CaseInfo"), "8") << run.out;
}

// site set stores a field the site does not read (brivo list may read it)
// and says where the site's addresses come from instead; a field the site
// reads gets no note. One row per site with an adapter, every field.
TEST_F(SiteSetup, SiteSetSaysWhenTheSiteDoesNotReadTheField) {
  const struct {
    int site;
    std::vector<std::string> read;  // the fields without a note
    const char* from;               // where a note says its addresses come from
  } rows[] = {
      {1, {"LoginURL"},
       "the settings SIPOSearchServer, SIPOLawStatusServer, SIPOImageServer (brivo setting set KEY ADDRESS); "
       "the address each case of its result list was stored with"},
      {2, {"URL", "LoginURL"}, "its fields URL (brivo site set 2 FIELD ADDRESS)"},
      {5, {"URL", "PageURL", "LoginURL"}, ""},
      {6, {"LoginURL"}, "the settings CNIPRV1MirrorHost"},
      {7, {"URL", "PageURL", "LoginURL"}, ""},
      {10, {"LoginURL"}, "the address each case of its result list was stored with"},
      {11, {"URL"}, "its fields URL (brivo site set 11 FIELD ADDRESS)"},
      {20, {"LoginURL"}, "the address each case of its result list was stored with"},
      {30, {"LoginURL"}, "the settings USPatFTServer, USImageServer"},
      {31, {"LoginURL"}, "the settings USAppFTServer, USImageServer"},
      {40, {"LoginURL"}, "the address each case of its result list was stored with"},
      {50, {"LoginURL"}, "the settings DPMARegisterServer"},
      {51, {"LoginURL"}, "the settings DEPATISnetServer"},
      {60, {"PageURL", "LoginURL"}, "its fields PageURL"},
      {70, {"PageURL", "LoginURL"}, "its fields PageURL"},
      {80, {"LoginURL"}, "the settings AUPOServer"},
      {110, {"LoginURL"}, "the settings INPOServer"},
      {200, {"URL", "LoginURL"}, "its fields URL"},
      {201, {"URL", "LoginURL"}, "its fields URL"},
      {210, {"LoginURL"}, "the settings HKPORegister"},
      {240, {"LoginURL"}, "the settings PatentLensImageServer"},
      {250, {"URL", "LoginURL"}, "its fields URL"},
      {251, {"URL", "LoginURL"}, "its fields URL"},
      {252, {"URL", "LoginURL"}, "its fields URL (brivo site set 252 FIELD ADDRESS); the settings InnoJoyWebHost"},
  };
  for (const auto& row : rows) {
    const std::string site = std::to_string(row.site);
    for (const std::string field : {"URL", "PageURL", "LoginURL"}) {
      SCOPED_TRACE("site " + site + " " + field);
      const std::string note = brivo::host::UnreadFieldNote(row.site, "S", field, false);
      if (std::find(row.read.begin(), row.read.end(), field) != row.read.end()) {
        EXPECT_EQ(note, "");
        continue;
      }
      EXPECT_EQ(note.rfind("Note: site " + site + " (S) does not read " + field +
                               " when it downloads; its addresses come from ",
                           0),
                0u)
          << note;
      EXPECT_NE(note.find(row.from), std::string::npos) << note;
    }
  }
  // Through the command: stored, with the note or without it.
  for (const auto& [site, field, noted] : {std::tuple{"250", "PageURL", true}, std::tuple{"250", "URL", false},
                                           std::tuple{"11", "LoginURL", true}}) {
    SCOPED_TRACE(std::string(site) + " " + field);
    const Outcome o = Brivo(Args({"site", "set", site, field, "https://mirror.example.org/x"}));
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(Value(std::string("SELECT ") + field + " FROM Site WHERE ID = " + site), "https://mirror.example.org/x");
    EXPECT_EQ(o.out.find("Note: site ") != std::string::npos, noted) << o.out;
  }
  // The site of the report: its host is a setting, which brivo list's
  // saved pages do not change.
  const Outcome one = Brivo(Args({"site", "set", "1", "URL", "https://mirror.example.org/"}));
  EXPECT_NE(one.out.find("Site.URL of site 1 (SIPO) stored\nNote: site 1 (SIPO) does not read URL when it downloads; "
                         "its addresses come from the settings SIPOSearchServer"),
            std::string::npos)
      << one.out;
  EXPECT_NE(one.out.find("brivo list reads URL as the address of a saved result page (--page-url).\n"),
            std::string::npos)
      << one.out;
  // No adapter: nothing reads the field.
  const Outcome none = Brivo(Args({"site", "set", "90", "URL", "https://mirror.example.org/"}));
  EXPECT_EQ(none.code, 0);
  EXPECT_NE(none.out.find("Note: site 90 (GBPO) has no adapter: nothing reads its URL."), std::string::npos)
      << none.out;
}

// Every adapter names the address fields its download reads: one that
// is empty (as a hand or an older brivo left it) makes case add refuse,
// naming the field and its command, and site set does not clear it.
TEST_F(SiteSetup, EverySiteNamesTheFieldsItsDownloadReads) {
  const struct {
    std::vector<std::string> add;
    const char* field;
  } rows[] = {
      {{"--site", "2", "--app", "CN201010123456.7"}, "URL"},
      {{"--site", "5", "--app", "CN201010123456.7"}, "URL"},
      {{"--site", "5", "--app", "CN201010123456.7"}, "PageURL"},
      {{"--site", "5", "--app", "CN201010123456.7"}, "LoginURL"},
      {{"--site", "7", "--app", "CN200810012345.6"}, "URL"},
      {{"--site", "7", "--app", "CN200810012345.6"}, "PageURL"},
      {{"--site", "11", "--pub", "EP1234567"}, "URL"},
      {{"--site", "60", "--ipno", "JP2005-123456A"}, "PageURL"},
      {{"--site", "70", "--app", "KR1020050012345"}, "PageURL"},
      {{"--site", "250", "--ipno", "US7654321B2"}, "URL"},
      {{"--site", "251", "--app", "CN201010123456.7"}, "URL"},
      {{"--site", "252", "--app", "CN201010123456.7"}, "URL"},
  };
  for (const auto& row : rows) {
    const std::string& site = row.add[1];
    SCOPED_TRACE("site " + site + " " + row.field);
    for (const char* field : {"URL", "PageURL", "LoginURL"}) {
      hosttest::ExecInBase(base, std::string("UPDATE Site SET ") + field + " = 'https://search.example.org/" + field +
                                     "' WHERE ID = " + site);
    }
    std::vector<std::string> add = {"case", "add"};
    add.insert(add.end(), row.add.begin(), row.add.end());
    const Outcome whole = Brivo(Args(add));
    ASSERT_EQ(whole.code, 0) << whole.err;
    hosttest::ExecInBase(base, "DELETE FROM CaseInfo");

    const Outcome cleared = Brivo(Args({"site", "set", site, row.field, ""}));
    EXPECT_EQ(cleared.code, 2) << cleared.out;
    EXPECT_NE(cleared.err.find("cannot be fetched without its Site." + std::string(row.field)), std::string::npos)
        << cleared.err;
    hosttest::ExecInBase(base, std::string("UPDATE Site SET ") + row.field + " = '' WHERE ID = " + site);
    const Outcome refused = Brivo(Args(add));
    EXPECT_EQ(refused.code, 1) << refused.out;
    EXPECT_NE(refused.err.find("site " + site + " needs its Site." + row.field + ", which is empty: set it with "
                               "'brivo site set " + site + " " + row.field + " ADDRESS'"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CaseInfo"), "0");
  }
}

// A field the site's download needs is changed, never cleared (init does not
// put it back); site show names the address a new base directory has.
TEST_F(SiteSetup, AFieldTheSiteNeedsIsNotCleared) {
  ASSERT_EQ(Brivo(Args({"site", "set", "7", "PageURL", "http://cprs.example.org/detail"})).code, 0);
  ASSERT_EQ(Brivo(Args({"site", "set", "7", "URL", "http://mirror.example.org/"})).code, 0);
  const struct {
    const char* field;
    const char* kept;
    const char* message;
  } cases[] = {
      {"URL", "http://mirror.example.org/",
       "site 7 (CPRS) cannot be fetched without its Site.URL: give an address instead of clearing it (default: "
       "http://www.cnpat.com.cn/)"},
      {"pageurl", "http://cprs.example.org/detail",
       "site 7 (CPRS) cannot be fetched without its Site.PageURL: give an address instead of clearing it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const Outcome o = Brivo(Args({"site", "set", "7", c.field, ""}));
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(Value(std::string("SELECT ") + c.field + " FROM Site WHERE ID = 7"), c.kept);
  }
  ASSERT_EQ(Brivo({"init", base}).code, 0);
  const Outcome shown = Brivo(Args({"site", "show", "7"}));
  EXPECT_NE(shown.out.find("URL       http://mirror.example.org/ (default: http://www.cnpat.com.cn/)\n"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("PageURL   http://cprs.example.org/detail\n"), std::string::npos) << shown.out;
  // A field at its default says nothing more.
  EXPECT_NE(Brivo(Args({"site", "show", "1"})).out.find("URL       http://211.157.104.87:8080/\n"),
            std::string::npos);
}

// Every address a user gives is checked one way (site set, brivo list):
// the scheme in any letter case, a host that is more than dots, a port a
// connection can have, and an address, never a file name, for --url.
TEST_F(SiteSetup, AddressesAreCheckedOneWay) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"site", "set", "7", "URL", "http://cprs.example.org:99999/"},
       "the URL names port 99999, which is not from 1 to 65535: 'http://cprs.example.org:99999/'"},
      {{"site", "set", "7", "URL", "http://cprs.example.org:0/"}, "the URL names port 0, which is not from 1"},
      {{"site", "set", "7", "URL", "http://.:80"}, "the URL must name a host after http://, not 'http://.:80'"},
      {{"site", "set", "7", "URL", "https://../x"}, "the URL must name a host after https://"},
      // An IPv6 address in brackets left open, or a colon in a name.
      {{"site", "set", "7", "URL", "http://[::1/"}, "the URL must name a host after http://, not 'http://[::1/'"},
      {{"site", "set", "7", "URL", "http://[::1]x/"}, "the URL must name a host after http://"},
      {{"site", "set", "7", "URL", "http://::1/"}, "the URL must name a host after http://"},
      {{"site", "set", "7", "URL", "http://[]/"}, "the URL must name a host after http://"},
      {{"setting", "set", "USImageServer", "http://[::1:8080"}, "setting USImageServer needs an address"},
      {{"list", "--site", "20", "--query", "Q", "--url", "patents.google.com/patent/US7654321"},
       "option --url needs the page's http:// or https:// address, not 'patents.google.com/patent/US7654321'"},
      {{"list", "--site", "20", "--query", "Q", "--url", "http://127.0.0.1:70000/"},
       "the --url names port 70000, which is not from 1 to 65535"},
      {{"list", "--site", "20", "--query", "Q", "--page", "p.html", "--page-url", "http://./"},
       "the --page-url must name a host after http://"},
      {{"list", "--site", "20", "--query", "Q", "--page", "p.html", "--page-url", "p.html"},
       "option --page-url needs the page's http:// or https:// address"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.message);
    const Outcome o = Brivo(Args(r.args));
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
  }
  EXPECT_EQ(Value("SELECT URL FROM Site WHERE ID = 7"), "http://www.cnpat.com.cn/");
  // The scheme in upper case is an address for both.
  ASSERT_EQ(Brivo(Args({"site", "set", "7", "URL", "HTTP://CPRS.EXAMPLE.ORG:8080/"})).code, 0);
  // A closed IPv6 address, with a port or without, is an address.
  ASSERT_EQ(Brivo(Args({"site", "set", "7", "PageURL", "http://[::1]:8080/detail"})).code, 0);
  ASSERT_EQ(Brivo(Args({"site", "set", "7", "LoginURL", "http://[::1]/login"})).code, 0);
  const Outcome page = Brivo(Args({"list", "--site", "20", "--query", "Q", "--page", work / "missing.html",
                                   "--page-url", "HTTPS://PATENTSCOPE.EXAMPLE.ORG/"}));
  EXPECT_EQ(page.code, 1);
  EXPECT_EQ(page.err.find("--page-url"), std::string::npos) << page.err;
  EXPECT_NE(page.err.find("missing.html"), std::string::npos) << page.err;
}

// Text that is not UTF-8 would be stored changed (each bad byte as U+FFFD)
// and reported stored; a control character in a line is invisible. Both
// are refused, as in a number, and nothing is stored.
TEST_F(SiteSetup, TextThatIsNoTextIsRefused) {
  const struct {
    std::vector<std::string> args;
    const char* input;  // the login on standard input
    const char* message;
    const char* sql;  // what stays as it was
  } cases[] = {
      {{"setting", "set", "PSSCookie", "PSEJSSHP=\xfe\xff"}, "", "the value is not UTF-8 text",
       "SELECT Value FROM SystemConfig WHERE NameE = 'PSSCookie'"},
      {{"setting", "set", "PSSCookie", "a\xc2\x9b[2J"}, "", "the value holds a control character",
       "SELECT Value FROM SystemConfig WHERE NameE = 'PSSCookie'"},
      {{"site", "set", "7", "URL", "http://cprs.example.org/\xe9t\xe9"}, "", "the URL is not UTF-8 text",
       "SELECT URL FROM Site WHERE ID = 7"},
      {{"site", "set", "7", "URL", "http://\xff/"}, "", "the URL is not UTF-8 text",
       "SELECT URL FROM Site WHERE ID = 7"},
      {{"site", "set-login", "11"}, "KEY:SE\xfe" "CRET\n", "the login is not UTF-8 text",
       "SELECT LoginPostData FROM Site WHERE ID = 11"},
      {{"site", "set-login", "11"}, "KEY:SE\tCRET\n", "the login holds a control character",
       "SELECT LoginPostData FROM Site WHERE ID = 11"},
      {{"site", "set-login", "11"}, "\tKEY\x01:SECRET\t\n", "the login holds a control character",
       "SELECT LoginPostData FROM Site WHERE ID = 11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string before = Value(c.sql);
    const Outcome o = BrivoWithInput(Args(c.args), c.input);
    EXPECT_EQ(o.code, 2) << o.out;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find("stored"), std::string::npos) << o.out;
    EXPECT_EQ(Value(c.sql), before);
  }
}

// The settings are found by NameE, the key the system reads, in its exact
// letter case; a key in another case is named, not created.
TEST_F(SiteSetup, SettingsByTheirKey) {
  const Outcome all = Brivo(Args({"setting", "show"}));
  ASSERT_EQ(all.code, 0) << all.err;
  EXPECT_NE(all.out.find("PSSCookie"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("PSEJSSHP=hxkh8780"), std::string::npos) << all.out;

  ASSERT_EQ(Brivo(Args({"setting", "set", "DFCacheDays", "30"})).code, 0);
  EXPECT_EQ(Value("SELECT Value FROM SystemConfig WHERE NameE = 'DFCacheDays'"), "30");
  EXPECT_EQ(Brivo(Args({"setting", "show", "DFCacheDays"})).out, "30\n");

  const Outcome near = Brivo(Args({"setting", "set", "dfcachedays", "1"}));
  EXPECT_EQ(near.code, 1);
  EXPECT_NE(near.err.find("no setting 'dfcachedays'; did you mean 'DFCacheDays'?"), std::string::npos) << near.err;
  const Outcome unknown = Brivo(Args({"setting", "show", "NoSuchKey"}));
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("no setting 'NoSuchKey' (see 'brivo setting show')"), std::string::npos) << unknown.err;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SystemConfig WHERE NameE = 'dfcachedays' OR NameE = 'NoSuchKey'"), "0");
  EXPECT_EQ(Value("SELECT Value FROM SystemConfig WHERE NameE = 'DFCacheDays'"), "30");
}

// A known setting takes only a value of its kind; the refusal names the
// kind, and the stored value stays.
TEST_F(SiteSetup, SettingsAreCheckedByTheirKind) {
  const struct {
    const char* key;
    const char* value;
    const char* refusal;  // nullptr: stored
  } cases[] = {
      {"SIPOSearchServer", "garbage", "setting SIPOSearchServer needs an address: http:// or https:// and a host, "
                                      "such as http://211.157.104.87:8080; not 'garbage'"},
      {"SIPOSearchServer", "http://", "setting SIPOSearchServer needs an address"},
      {"USImageServer", "ftp://images.example.org", "setting USImageServer needs an address"},
      {"DFCacheDays", "abc", "setting DFCacheDays needs a whole number, not 'abc'"},
      {"DFCacheDays", "7 days", "setting DFCacheDays needs a whole number, not '7 days'"},
      {"DFCacheDays", "-2", "setting DFCacheDays needs a whole number of -1 or more, not '-2'"},
      {"DocPageBound", "-1", "setting DocPageBound needs a whole number of 1 or more, not '-1'"},
      {"ZipEntryBound", "99999999999",
       "setting ZipEntryBound needs a whole number from 1 to 2147483647, not '99999999999'"},
      {"ListPageBound", "2147483648", "setting ListPageBound needs a whole number from 1 to 2147483647"},
      {"DocPageBound", "-99999999999", "setting DocPageBound needs a whole number of 1 or more"},
      {"SIPOUrlCorrect", "2", "setting SIPOUrlCorrect needs a whole number from 0 to 1, not '2'"},
      // A server has the site's paths joined to it: no query or fragment of its own.
      {"USPatFTServer", "http://h/path?x#y",
       "setting USPatFTServer names a server the site's paths are joined to: give it without a query or fragment "
       "('?', '#'), such as http://patft.uspto.gov; not 'http://h/path?x#y'"},
      {"USPatFTServer", "http://h#y", "without a query or fragment"},
      {"USPatFTServer", "http://h:8080/mirror/", nullptr},
      {"SIPOSearchServer", "http://127.0.0.1:8080", nullptr},
      {"SIPOSearchServer", "HTTP://127.0.0.1:8080", nullptr},
      {"SIPOSearchServer", "", nullptr},
      {"DFCacheDays", "-1", nullptr},
      {"DocPageBound", "10", nullptr},
      {"SIPOUrlCorrect", "1", nullptr},
      {"PSSCookie", "any text at all", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " '" + c.value + "'");
    const std::string before = Value(std::string("SELECT Value FROM SystemConfig WHERE NameE = '") + c.key + "'");
    const Outcome o = Brivo(Args({"setting", "set", c.key, c.value}));
    const std::string after = Value(std::string("SELECT Value FROM SystemConfig WHERE NameE = '") + c.key + "'");
    if (c.refusal) {
      EXPECT_EQ(o.code, 2);
      EXPECT_NE(o.err.find(c.refusal), std::string::npos) << o.err;
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(o.code, 0) << o.err;
      EXPECT_EQ(after, c.value);
    }
  }
}

// What a download cannot use is named before any case goes out, with the
// command that mends it: a field cleared after the case was added, a field
// or setting an older brivo stored that is no address, a missing login.
TEST_F(SiteSetup, DownloadNamesTheFieldOrSettingThatKeepsASiteFromRunning) {
  ASSERT_EQ(Brivo(Args({"site", "set", "7", "PageURL", "http://cprs.example.org/detail"})).code, 0);
  struct Row {
    std::vector<std::string> add;
    std::string breakIt;  // SQL, as an older brivo or a hand left it
    std::string error;
  };
  const Row rows[] = {
      {{"--site", "7", "--app", "CN200810012345.6"}, "UPDATE Site SET PageURL = '' WHERE ID = 7",
       "the case would never download: site 7 needs its Site.PageURL, which is empty: set it with 'brivo site set 7 "
       "PageURL ADDRESS'"},
      {{"--site", "1", "--app", "CN201010123456.7"},
       "UPDATE SystemConfig SET Value = 'garbage' WHERE NameE = 'SIPOSearchServer'",
       "setting SIPOSearchServer is not an address ('garbage'): set it with 'brivo setting set SIPOSearchServer "
       "ADDRESS', or '' for http://211.157.104.87:8080"},
      {{"--site", "80", "--app", "2010201234"}, "UPDATE Site SET URL = 'pericles' WHERE ID = 80",
       "site 80's Site.URL is not an address ('pericles'): set it with 'brivo site set 80 URL ADDRESS'"},
      {{"--site", "11", "--pub", "EP1234567"}, "",
       "no login stored for site 11: echo 'KEY:SECRET' | brivo site set-login 11"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    std::vector<std::string> add = {"case", "add"};
    add.insert(add.end(), row.add.begin(), row.add.end());
    const Outcome added = Brivo(Args(add));
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = added.out.substr(0, added.out.find('\n'));
    if (!row.breakIt.empty()) {
      EXPECT_EQ(added.err, "");
      hosttest::ExecInBase(base, row.breakIt);
    } else {
      EXPECT_EQ(added.err, "brivo case add: warning: " + row.error + "\n");
    }
    const Outcome o = Brivo(Args({"download", id}));
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out.find("Downloading"), std::string::npos) << "no case went out: " << o.out;
    EXPECT_NE(o.out.find(id + "  site " + row.add[1] + "  Error\n    error: " + row.error + "\n"), std::string::npos)
        << o.out;
    EXPECT_EQ(Value("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'"), "3");
  }
}

// site show offers set-login only where a login step reads the login.
TEST_F(SiteSetup, SiteShowOffersALoginOnlyWhereOneIsRead) {
  const struct {
    const char* site;
    const char* login;
  } cases[] = {
      {"1", "Login     none needed: the site has no login step"},
      {"11", "Login     not stored (brivo site set-login 11)"},
      {"5", "Login     not stored (brivo site set-login 5)"},
  };
  for (const auto& c : cases) {
    const Outcome o = Brivo(Args({"site", "show", c.site}));
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.out.find(c.login), std::string::npos) << o.out;
  }
  ASSERT_EQ(Brivo(Args({"site", "set", "1", "LoginURL", "http://sipo.example.org/login"})).code, 0);
  EXPECT_NE(Brivo(Args({"site", "show", "1"})).out.find("not stored (brivo site set-login 1)"), std::string::npos);
}

// A login is stored only in the form the site's login step reads, without
// the blanks a pasted line carries around it and around a name and its
// secret.
TEST_F(SiteSetup, SetLoginRefusesWhatTheLoginCannotUse) {
  const struct {
    const char* site;
    const char* login;
    const char* refusal;  // nullptr: stored
    const char* stored = nullptr;  // nullptr: as typed
  } cases[] = {
      {"11", "nocolon", "site 11 cannot use that login: it needs KEY:SECRET"},
      {"11", ":", "site 11 cannot use that login"},
      {"11", "KEY:", "site 11 cannot use that login"},
      {"11", ":S3CR3T", "site 11 cannot use that login"},
      {"11", "MYKEY:MYSECRET", nullptr},
      {"5", "demo", "site 5 cannot use that login: it needs USER:PASSWORD"},
      {"5", "demo:s3cret", nullptr},
      {"5", "username=demo&password=s3cret", nullptr},
      {"11", " k : s ", nullptr, "k:s"},
      {"11", "  MYKEY:MYSECRET", nullptr, "MYKEY:MYSECRET"},
      {"11", " : s ", "site 11 cannot use that login"},
      {"11", "k :  ", "site 11 cannot use that login"},
      {"11", "   ", "no login on standard input"},
      {"5", " demo :s3cret ", nullptr, "demo:s3cret"},
      {"5", " username=demo&password=s3cret ", nullptr, "username=demo&password=s3cret"},
      // Tabs, no-break spaces and ideographic spaces are trimmed as blanks are.
      {"11", "\tMYKEY:MYSECRET\t", nullptr, "MYKEY:MYSECRET"},
      {"11", "MYKEY\t:\tMYSECRET", nullptr, "MYKEY:MYSECRET"},
      {"11", "\u00a0MYKEY\u00a0:\u3000MYSECRET\u3000", nullptr, "MYKEY:MYSECRET"},
      {"5", "\u3000demo :\u00a0s3cret\t", nullptr, "demo:s3cret"},
      {"5", "\tusername=demo&password=s3cret\u00a0", nullptr, "username=demo&password=s3cret"},
      {"11", "\t\u00a0\u3000", "no login on standard input"},
      {"1", "user:password", "site 1 (SIPO) has no login step, so it needs no login"},
      {"2", "KEY:SECRET", "site 2 (PSS) has no login step"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.login);
    const std::string before = Value(std::string("SELECT LoginPostData FROM Site WHERE ID = ") + c.site);
    const Outcome o = BrivoWithInput(Args({"site", "set-login", c.site}), std::string(c.login) + "\n");
    const std::string after = Value(std::string("SELECT LoginPostData FROM Site WHERE ID = ") + c.site);
    if (c.refusal) {
      EXPECT_EQ(o.code, 1);
      EXPECT_NE(o.err.find(c.refusal), std::string::npos) << o.err;
      if (std::string(c.login).size() > 4) {
        EXPECT_EQ(o.err.find(c.login), std::string::npos) << "the login is not shown";
      }
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(o.code, 0) << o.err;
      EXPECT_EQ(after, c.stored ? c.stored : c.login);
    }
  }
  // A site without a login step of its own takes one once its LoginURL is
  // set: the body it posts there, as typed but for the blanks around it.
  ASSERT_EQ(Brivo(Args({"site", "set", "1", "LoginURL", "http://sipo.example.org/login"})).code, 0);
  EXPECT_EQ(BrivoWithInput(Args({"site", "set-login", "1"}), " user=u&password=p \n").code, 0);
  EXPECT_EQ(Value("SELECT LoginPostData FROM Site WHERE ID = 1"), "user=u&password=p");
}

// What case add refuses says what is true of the site.
TEST_F(SiteSetup, CaseAddSaysWhatTheSiteTakes) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"--site", "6", "--pub", "CN1234567A"},
       "site 6 builds no address from a case's numbers, and its cases come from its result lists, which only the "
       "desktop host walks (its result pages sit in frames"},
      {{"--site", "210", "--pub", "1234567", "--ipno", "HK1234567"}, "only the desktop host walks"},
      {{"--site", "30", "--ipno", "US7654321"},
       "site 30 builds a case's address from its registration number (--reg) or own case number of fewer than 7 "
       "characters (--ipno)"},
      {{"--site", "30", "--reg", "7654321", "--ipno", "US7654321"},
       "and only for a case without an --ipno of 7 characters or more"},
      // The patent search system finds a case by its application number.
      {{"--site", "2", "--pub", "CN101234567A"}, "site 2 builds a case's address from its application number (--app)"},
      {{"--site", "2", "--reg", "ZL201010123456.7"}, "site 2 builds a case's address from its application number"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = {"case", "add"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Brivo(Args(args));
    EXPECT_EQ(o.code, 1) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  EXPECT_EQ(Brivo(Args({"case", "add", "--site", "2", "--app", "CN201010123456.7"})).code, 0);
  EXPECT_EQ(Brivo(Args({"case", "add", "--site", "30", "--ipno", "D12345"})).code, 0);
  const Outcome help = Brivo(Args({"case", "add", "--help"}));
  for (const char* line : {"\n  30    --reg or --ipno of fewer than 7 characters\n",
                           "\n  6     none: its cases come from the desktop host's result lists\n",
                           "\n  210   none: its cases come from the desktop host's result lists\n",
                           "\n  2     --app\n"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line << help.out;
  }
}

}  // namespace
