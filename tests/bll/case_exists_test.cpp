// The duplicate rule on a real case table: every combination of this
// site's row, other sites' rows, the skip-existing and same-in-other-site
// values, and the log lines it writes.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "bll/bll_main.h"
#include "common/log_level.h"
#include "tests/bll/bll_world.h"

namespace {

using brivo::CaseInfo;
using brivo::IPNOTypeEnum;

struct ExistCase {
  std::string label;
  std::string key;
  int32_t site;
  int32_t skip;
  int32_t same;
  int32_t type;
  int32_t result;
  std::string caseID;  // ID of the case left in tmpP; "new" for an unsaved new case
  std::string caseSite;
  bool infoLine;
  bool repeatWarning;
};

// Each engine runs the whole table of cases on one set of rows.
// A key typed for a site and number type, and the row it meets.
struct Meeting {
  const char* key;
  int32_t site;
  int32_t type;
  const char* row;  // null: a new case
};

class CheckIPExistMatrix : public blltest::BllDbTest {
 protected:
  void ExpectMeetings(std::initializer_list<Meeting> meetings) {
    for (const Meeting& c : meetings) {
      SCOPED_TRACE(std::string(c.key) + " site " + std::to_string(c.site));
      std::shared_ptr<CaseInfo> tmpP;
      EXPECT_EQ(bllMain->CheckIPExist(c.key, c.site, 2, tmpP, c.type, 1), c.row ? 2 : 1);
      ASSERT_TRUE(tmpP);
      EXPECT_EQ(tmpP->ID(), c.row ? c.row : "");
    }
  }
};

const ExistCase kCases[] = {
    {"SkipOwnRow", "K1", 7, 2, 1, 0, 2, "{K1-7}", "7", true, false},
    {"SkipOwnRowAmongOthers", "K2", 7, 2, 0, 0, 2, "{K2-7}", "7", true, true},
    {"UpdateOwnRow", "K1", 7, 3, 1, 0, 3, "{K1-7}", "7", false, false},
    {"CreateDespiteOwnRow", "K1", 7, 1, 1, 0, 1, "new", "7", false, false},
    {"OtherSiteMoved", "K3", 7, 2, 3, 0, 3, "{K3-5}", "7", false, false},
    {"OtherSiteSkipped", "K3", 7, 3, 2, 0, 2, "{K3-5}", "5", true, false},
    {"OtherSiteNoRule", "K3", 7, 2, 0, 0, 0, "{K3-5}", "5", false, false},
    {"OtherSitesIgnoredWithCreate", "K3", 7, 2, 1, 0, 1, "new", "7", false, false},
    {"OwnFieldWithoutRule", "K1", 7, 0, 3, 0, 0, "{K1-7}", "7", false, false},
    {"UnknownKey", "K9", 7, 2, 3, 0, 1, "new", "7", false, false},
    {"ByApplicationNumber", "A-K1", 7, 2, 1, 1, 2, "{K1-7}", "7", true, false},
    {"QuoteInKey", "K'1", 7, 2, 1, 0, 1, "new", "7", false, false},
    {"FirstOfOtherSites", "K4", 7, 2, 0, 0, 0, "{K4-3}", "3", false, true},
    // A number in another letter case is the same number on every engine.
    {"KeyInOtherLetterCase", "k1", 7, 2, 1, 0, 2, "{K1-7}", "7", true, false},
    {"ApplicationNumberInOtherLetterCase", "a-k1", 7, 2, 1, 1, 2, "{K1-7}", "7", true, false},
};

TEST_P(CheckIPExistMatrix, Rule) {
  InsertCase("{K1-7}", "7", "K1");
  InsertCase("{K2-5}", "5", "K2");
  InsertCase("{K2-7}", "7", "K2");
  InsertCase("{K3-5}", "5", "K3");
  InsertCase("{K4-3}", "3", "K4");
  InsertCase("{K4-5}", "5", "K4");
  for (const ExistCase& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string logBefore = Log();
    std::shared_ptr<CaseInfo> tmpP;
    const int32_t before = bllMain->g_CurNum;
    EXPECT_EQ(bllMain->CheckIPExist(c.key, c.site, c.skip, tmpP, c.type, c.same), c.result);
    EXPECT_EQ(bllMain->g_CurNum, before + 1);
    ASSERT_TRUE(tmpP);
    if (c.caseID == "new") {
      EXPECT_EQ(tmpP->ID(), "");
      EXPECT_FALSE(tmpP->Persistent());
      EXPECT_TRUE(tmpP->ClassMap());
      EXPECT_EQ(c.type == 0 ? tmpP->IPNO() : tmpP->AppNO(), c.key);
    } else {
      EXPECT_EQ(tmpP->ID(), c.caseID);
      EXPECT_TRUE(tmpP->Persistent());
    }
    EXPECT_EQ(tmpP->SiteID(), c.caseSite);

    const std::string added = Log().substr(logBefore.size());
    const std::string info = "CheckIPExist:CurNum:" + std::to_string(bllMain->g_CurNum) +
                             "; Skip Exist CaseInfo; CaseInfo: Key:" + c.key + ";SiteID:" + std::to_string(c.site);
    EXPECT_EQ(added.find(info) != std::string::npos, c.infoLine) << added;
    const std::string warning = "CaseInfo Repeat: Count: 2 CurNum:" + std::to_string(bllMain->g_CurNum) +
                                ";Key:" + c.key + ";SiteID:" + std::to_string(c.site);
    EXPECT_EQ(added.find(warning) != std::string::npos, c.repeatWarning) << added;
  }
  // The rule reads; it never writes.
  EXPECT_EQ(Query("SELECT ID, SiteID FROM CaseInfo ORDER BY ID"), "{K1-7}|7,{K2-5}|5,{K2-7}|7,{K3-5}|5,{K4-3}|3,{K4-5}|5");
}

// A key read from a page or pasted, with full-width letters, a no-break
// space or a zero-width space, is the number stored without them; a new
// case takes the key in that one form.
TEST_P(CheckIPExistMatrix, PastedKeysMeetTheStoredNumber) {
  InsertCase("{K1-7}", "7", "K1 B2");
  for (const std::string key : {"K1\u00a0B2", "\uff2b\uff11 B2\u200b", "\ufeffK1\u3000\u3000B2", "k1  b2"}) {
    SCOPED_TRACE(key);
    std::shared_ptr<CaseInfo> tmpP;
    EXPECT_EQ(bllMain->CheckIPExist(key, 7, 2, tmpP, 0, 1), 2);
    ASSERT_TRUE(tmpP);
    EXPECT_EQ(tmpP->ID(), "{K1-7}");
  }
  std::shared_ptr<CaseInfo> tmpP;
  EXPECT_EQ(bllMain->CheckIPExist("K\u00a09\u200b", 7, 2, tmpP, 0, 1), 1);
  ASSERT_TRUE(tmpP);
  EXPECT_EQ(tmpP->IPNO(), "K 9");
  // Nothing but invisible characters is no key.
  EXPECT_EQ(bllMain->CheckIPExist("\u200b\u00a0", 7, 2, tmpP, 0, 1), 0);
}

// A row stored in one spelling of a patent's number meets every other
// spelling of it on its site, also rows stored before numbers were folded
// ("7,654,321" of a result list); another patent's number meets none.
TEST_P(CheckIPExistMatrix, EverySpellingOfOnePatentMeetsItsRow) {
  Exec("INSERT INTO CaseInfo (ID, SiteID, RegNO, Name) VALUES ('{R-30}', '30', '7,654,321', 'r')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, RegNO, Name) VALUES ('{D-30}', '30', 'D012,345', 'd')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, Name) VALUES ('{E-11}', '11', 'EP 1 234 567', 'e')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, Name) VALUES ('{U-31}', '31', 'US20100123456A1', 'u')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, AppNO, Name) VALUES ('{C-1}', '1', '201010123456.7', 'c')");
  // Rows as earlier bases hold them: with a kind code, a six-digit serial,
  // a slash, a prefix and blanks.
  Exec("INSERT INTO CaseInfo (ID, SiteID, RegNO, Name) VALUES ('{B-30}', '30', '7654323 B2', 'b')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, Name) VALUES ('{S-31}', '31', 'US2010123458', 's')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, Name) VALUES ('{J-11}', '11', 'JP3123456B2', 'j')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, Name) VALUES ('{W-11}', '11', 'WO2010/123456', 'w')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, AppNO, Name) VALUES ('{A-80}', '80', 'AU 2010201234 A1', 'a')");
  const auto reg = static_cast<int32_t>(IPNOTypeEnum::intRegNO);
  const auto pub = static_cast<int32_t>(IPNOTypeEnum::IntPubNO);
  const auto app = static_cast<int32_t>(IPNOTypeEnum::IntAppNO);
  ExpectMeetings({
      {"7654321", 30, reg, "{R-30}"},
      {"7,654,321", 30, reg, "{R-30}"},
      {"7 654 321", 30, reg, "{R-30}"},
      {"D12345", 30, reg, "{D-30}"},
      {"d012345", 30, reg, "{D-30}"},
      {"7654320", 30, reg, nullptr},
      {"76543210", 30, reg, nullptr},
      {"7654321", 31, reg, nullptr},  // another site's row
      {"EP1234567", 11, pub, "{E-11}"},
      {"EP1234567 A1", 11, pub, "{E-11}"},
      {"ep1234567b1", 11, pub, "{E-11}"},
      {"EP1234568", 11, pub, nullptr},
      {"WO1234567", 11, pub, nullptr},
      {"US 2010/0123456 A1", 31, pub, "{U-31}"},
      {"US2010/0123456A1", 31, pub, "{U-31}"},
      {"US20100123456", 31, pub, "{U-31}"},
      {"20100123456", 31, pub, "{U-31}"},
      {"US20100123457", 31, pub, nullptr},
      {"US20100123456B2", 31, pub, nullptr},
      {"CN201010123456", 1, app, "{C-1}"},
      {"CN201010123456.8", 1, app, "{C-1}"},
      {"2010101234567", 1, app, "{C-1}"},
      {"201010123457.7", 1, app, nullptr},
      {"US7654323B2", 30, reg, "{B-30}"},
      {"7.654.323", 30, reg, "{B-30}"},
      {"us7654323", 30, reg, "{B-30}"},
      // Two patents' numbers are neither.
      {"7654321, 7654323", 30, reg, nullptr},
      {"7,654,321, 7,654,323", 30, reg, nullptr},
      {"US 2010-0123458 A1", 31, pub, "{S-31}"},
      {"20100123458", 31, pub, "{S-31}"},
      {"JP3123456 B1", 11, pub, "{J-11}"},
      {"JP3123456U", 11, pub, nullptr},  // a utility model of the same number
      {"WO2010123456", 11, pub, "{W-11}"},
      {"wo 2010/123456 A1", 11, pub, "{W-11}"},
      {"2010201234", 80, app, "{A-80}"},
      {"AU2010201234", 80, app, "{A-80}"},
      {"2010201235", 80, app, nullptr},
  });
  // A new case takes the key folded, as typed otherwise.
  std::shared_ptr<CaseInfo> tmpP;
  EXPECT_EQ(bllMain->CheckIPExist("7,654,322", 30, 2, tmpP, reg, 1), 1);
  ASSERT_TRUE(tmpP);
  EXPECT_EQ(tmpP->RegNO(), "7654322");
}

// Rows earlier bases stored in a spelling the database's digits do not show
// (full-width digits, a Japanese era's year, a Korean right's type with
// hyphens, a certificate's ZL) are found by the number typed now; another
// patent's number finds none of them.
TEST_P(CheckIPExistMatrix, RowsOfEarlierBasesInAnySpellingAreFound) {
  const auto insert = [&](const char* id, const char* site, const char* column, const std::string& number) {
    Exec(std::string("INSERT INTO CaseInfo (ID, SiteID, ") + column + ", Name) VALUES ('" + id + "', '" + site +
         "', '" + number + "', 'x')");
  };
  insert("{F-30}", "30", "RegNO", "\uff17\uff16\uff15\uff14\uff13\uff12\uff11");
  insert("{G-30}", "30", "RegNO", "\uff24\uff15\uff11\uff12\uff0c\uff13\uff14\uff15");
  insert("{J-60}", "60", "PubNO", "H10-123456");
  insert("{K-70}", "70", "AppNO", "KR 10-2010-0012345");
  insert("{Z-1}", "1", "AppNO", "ZL \uff12\uff10\uff11\uff10 1 0123456.7");
  insert("{E-11}", "11", "PubNO", "EP123456A1");
  insert("{I-252}", "252", "PubNO", "\uff23\uff2e\uff11\uff10\uff11\uff12\uff13\uff14\uff15\uff16\uff17\uff21");
  // Numbers whose last places are zeros.
  insert("{M-30}", "30", "RegNO", "7,000,000");
  insert("{P-11}", "11", "PubNO", "EP 1 000 000 B1");
  const auto reg = static_cast<int32_t>(IPNOTypeEnum::intRegNO);
  const auto pub = static_cast<int32_t>(IPNOTypeEnum::IntPubNO);
  const auto app = static_cast<int32_t>(IPNOTypeEnum::IntAppNO);
  ExpectMeetings({
      {"7654321", 30, reg, "{F-30}"},
      {"\uff10\uff17\uff16\uff15\uff14\uff13\uff12\uff11", 30, reg, "{F-30}"},
      {"US7,654,321 B2", 30, reg, "{F-30}"},
      {"7654312", 30, reg, nullptr},
      {"D512,345", 30, reg, "{G-30}"},
      {"D512,346", 30, reg, nullptr},
      {"1998-123456", 60, pub, "{J-60}"},
      {"JPH10123456", 60, pub, "{J-60}"},
      {"1999-123456", 60, pub, nullptr},
      {"1020100012345", 70, app, "{K-70}"},
      {"20-2010-0012345", 70, app, nullptr},
      {"CN201010123456", 1, app, "{Z-1}"},
      {"2010 1 0123456.7", 1, app, "{Z-1}"},
      {"EP0123456", 11, pub, "{E-11}"},
      {"EP1234560", 11, pub, nullptr},
      {"CN101234567", 252, pub, "{I-252}"},
      {"CN101234568A", 252, pub, nullptr},
      {"US7000000", 30, reg, "{M-30}"},
      {"7000000 B2", 30, reg, "{M-30}"},
      {"8000000", 30, reg, nullptr},
      {"EP1000000A1", 11, pub, "{P-11}"},
      {"EP2000000", 11, pub, nullptr},
  });
}

// A result list keys its rows by the case's own number, which a case stored
// by hand gets only when its download finishes: until then the number it
// will be made from meets the row, on its own site only.
TEST_P(CheckIPExistMatrix, AListedRowMeetsTheCaseStoredByHand) {
  Exec("INSERT INTO CaseInfo (ID, SiteID, RegNO, Name) VALUES ('{H-30}', '30', '7654321', 'h')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, RegNO, Name) VALUES ('{N-30}', '30', '7654399', '7654388', 'n')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, PubNO, Name) VALUES ('{H-31}', '31', 'US20100123456A1', 'p')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, AppNO, Name) VALUES ('{H-1}', '1', '201010123456.7', 'a')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, RegNO, Name) VALUES ('{H-80}', '80', '7654377', 'o')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, AppNO, Name) VALUES ('{A-80}', '80', '2011000001', 'a')");
  const struct {
    const char* key;
    int32_t site;
    const char* row;  // null: a new case
  } cases[] = {
      {"7654321", 30, "{H-30}"},
      {"7654399", 30, "{N-30}"},
      {"7654388", 30, nullptr},  // numbered otherwise
      {"20100123456", 31, "{H-31}"},
      {"CN201010123456.7", 1, "{H-1}"},
      {"CN201010123456", 1, "{H-1}"},
      {"7654377", 80, nullptr},  // numbered from its application number
      {"AU2011000001", 80, "{A-80}"},
      {"au2011000001", 80, "{A-80}"},
      {"7654321", 31, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " site " + std::to_string(c.site));
    std::shared_ptr<CaseInfo> tmpP;
    EXPECT_EQ(bllMain->CheckIPExist(c.key, c.site, 2, tmpP, 0, 1), c.row ? 2 : 1);
    ASSERT_TRUE(tmpP);
    EXPECT_EQ(tmpP->ID(), c.row ? c.row : "");
  }
  // Looked for across sites, a case stored by hand on another site is not met.
  std::shared_ptr<CaseInfo> tmpP;
  EXPECT_EQ(bllMain->CheckIPExist("7654321", 31, 2, tmpP, 0, 3), 1);
}

// A case stored by its own number is met by the number it is numbered
// from, as the other way round: "--ipno D51234", then "--reg D051,234".
TEST_P(CheckIPExistMatrix, TheNumberACaseIsNumberedFromMeetsItsOwnNumber) {
  Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, Name) VALUES ('{I-30}', '30', 'D51234', 'i')");
  Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, Name) VALUES ('{I-80}', '80', 'AU2011000001', 'a')");
  const auto reg = static_cast<int32_t>(IPNOTypeEnum::intRegNO);
  const auto app = static_cast<int32_t>(IPNOTypeEnum::IntAppNO);
  ExpectMeetings({
      {"D051,234", 30, reg, "{I-30}"},
      {"USD51234S", 30, reg, "{I-30}"},
      {"D51235", 30, reg, nullptr},
      {"2011000001", 80, app, "{I-80}"},
      {"2011000001", 31, static_cast<int32_t>(IPNOTypeEnum::IntPubNO), nullptr},  // another site
  });
}

TEST_P(CheckIPExistMatrix, NoKeyOrUnknownNumberType) {
  std::shared_ptr<CaseInfo> tmpP;
  EXPECT_EQ(bllMain->CheckIPExist("", 7, 2, tmpP), 0);
  EXPECT_EQ(bllMain->g_CurNum, 0);
  EXPECT_FALSE(tmpP);
  EXPECT_EQ(bllMain->CheckIPExist("K1", 7, 2, tmpP, 4), 0);
  EXPECT_EQ(bllMain->g_CurNum, 1);
  EXPECT_FALSE(tmpP);
}

TEST_P(CheckIPExistMatrix, LogLinesFollowTheLogLevel) {
  InsertCase("{K2-5}", "5", "K2");
  InsertCase("{K2-7}", "7", "K2");
  std::shared_ptr<CaseInfo> tmpP;
  context->g_LogLevel = korm::llWarning;
  bllMain->CheckIPExist("K2", 7, 2, tmpP, 0, 0);
  EXPECT_EQ(Log().find("Skip Exist CaseInfo"), std::string::npos);
  EXPECT_NE(Log().find("CaseInfo Repeat: Count: 2"), std::string::npos);
  context->g_LogLevel = korm::llErr;
  const std::string before = Log();
  bllMain->CheckIPExist("K2", 5, 2, tmpP, 0, 0);
  EXPECT_EQ(Log(), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, CheckIPExistMatrix, KORM_ENGINES);

}  // namespace
