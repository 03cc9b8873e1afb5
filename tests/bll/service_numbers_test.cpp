// Every number the Open Patent Services write back, in each of their forms
// (epodoc, docdb joined, original; with and without the kind code), against
// the forms a user types on their site: one document's meet, and are taken
// as typed; another document's never do.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bll/bll_main.h"
#include "bll/patent_number.h"

namespace {

using brivo::NumberKind;
using brivo::clsBllMain;

constexpr int kSite = 11;
constexpr auto kApp = ToInt(brivo::IPNOTypeEnum::IntAppNO);
constexpr auto kPub = ToInt(brivo::IPNOTypeEnum::IntPubNO);

struct Written {
  const char* answered;                // as the service writes it
  const char* publication;             // the answer's publication, whose kind code names a Korean right
  const char* stored;                  // as the site stores it
  std::vector<const char*> sameTyped;  // forms of the one document
  std::vector<const char*> others;     // other documents' numbers
};

void ExpectMeetings(int type, NumberKind kind, const std::vector<Written>& rows) {
  for (const Written& w : rows) {
    SCOPED_TRACE(w.answered);
    const std::string stored =
        type == kApp ? brivo::ApplicationTheServiceWrote(w.answered, w.publication) : std::string(w.answered);
    EXPECT_EQ(stored, w.stored);
    // What the service wrote is itself a form case add takes.
    EXPECT_TRUE(brivo::ReadPatentNumber(kind, w.answered).has_value());
    for (const char* typed : w.sameTyped) {
      SCOPED_TRACE(typed);
      EXPECT_TRUE(brivo::ReadPatentNumber(kind, typed).has_value());
      EXPECT_TRUE(clsBllMain::NameOneDocument(stored, typed, kSite, type));
      EXPECT_TRUE(clsBllMain::NameOneDocument(w.answered, typed, kSite, type));
      // And as the site stores what was typed.
      EXPECT_TRUE(clsBllMain::NameOneDocument(stored, brivo::NumberAsSiteTakesIt(typed, kSite, type), kSite, type));
    }
    for (const char* other : w.others) {
      SCOPED_TRACE(other);
      EXPECT_FALSE(clsBllMain::NameOneDocument(stored, other, kSite, type));
    }
  }
}

// The applications of the offices our recorded answers hold.
TEST(ServiceNumbers, EveryApplicationTheServiceWritesMeetsItsTypedForms) {
  ExpectMeetings(
      kApp, NumberKind::kOfficeApplication,
      {
          // An older PCT application: the serial's five digits.
          {"WO2008US86599",
           "WO2009085664A2",
           "WO2008US86599",
           {"PCT/US2008/086599", "PCT/US2008/86599", "WO2008US086599", "wo2008us86599", "PCT/US2008/086599."},
           {"PCT/US2008/086598", "PCT/EP2008/086599", "WO2008US86598", "WO2008US865990", "PCT/US2007/086599"}},
          {"WO2010US012345",
           "WO2011012345A1",
           "WO2010US012345",
           {"PCT/US2010/012345", "PCT/US2010/12345", "WO2010US12345"},
           {"PCT/US2010/012346", "PCT/US2010/112345"}},
          {"WO1998EP12345",
           "WO9901234A1",
           "WO1998EP12345",
           {"PCT/EP98/12345", "PCT/EP1998/012345", "WO1998EP012345"},
           {"PCT/EP98/12346", "PCT/EP99/12345"}},
          // A Korean application without its right: the publication's kind
          // code names it, whatever its year and serial.
          {"KR20090012345",
           "KR20100001234U",
           "KR2020090012345",
           {"KR 20-2009-0012345", "KR2020090012345", "KR20090012345"},
           {"KR 10-2009-0012345", "KR 30-2009-0012345", "KR 20-2010-0001234", "KR1020090012345"}},
          {"KR20090012345",
           "KR20100001234Y1",
           "KR2020090012345",
           {"KR 20-2009-0012345"},
           {"KR 10-2009-0012345"}},
          {"KR20090012345",
           "KR20100001234A",
           "KR1020090012345",
           {"KR 10-2009-0012345", "KR1020090012345"},
           {"KR 20-2009-0012345", "KR 30-2009-0012345"}},
          {"KR20090012345",
           "KR101234567B1",
           "KR1020090012345",
           {"KR 10-2009-0012345"},
           {"KR 20-2009-0012345"}},
          {"KR20090012345",
           "KR20100001234S",
           "KR3020090012345",
           {"KR 30-2009-0012345"},
           {"KR 10-2009-0012345", "KR 20-2009-0012345"}},
          {"KR20100012345",
           "KR20100012345U",
           "KR2020100012345",
           {"KR 20-2010-0012345"},
           {"KR 10-2010-0012345"}},
          // A publication with no kind code names no right.
          {"KR20090012345", "KR20100001234", "KR20090012345", {"KR 10-2009-0012345", "KR 20-2009-0012345"}, {}},
          // An old Chinese application: the year in full, the type digit
          // and the five-digit serial after a zero.
          {"CN19971012345",
           "CN1234567B",
           "CN19971012345",
           {"CN 97 1 12345.4", "CN97112345.4", "CN97112345", "ZL97112345.4", "CN971123454", "cn 97 1 12345"},
           {"CN97112346", "CN97212345", "CN19971012346", "CN19972012345", "CN19981012345", "CN199710123456"}},
          {"CN200410012345",
           "CN1345678A",
           "CN200410012345",
           {"CN 2004 1 0012345.X", "ZL200410012345.X", "cn200410012345"},
           {"CN200420012345", "CN19971012345"}},
          {"EP20080012345",
           "EP1234567A1",
           "EP20080012345",
           {"EP 08 012 345.6", "EP08012345", "ep08012345.6"},
           {"EP08012346", "EP20090012345"}},
          {"JP19990012345",
           "JP3123456B2",
           "JP19990012345",
           {"JP 1999-012345", "JP H11-012345", "JPH11-012345"},
           {"JP 1999-012346", "JP 2000-012345"}},
          {"JP20060001234", "JP3123456U", "JP20060001234", {"JP 2006-001234", "JP H18-001234"}, {"JP 2006-001235"}},
          {"DE201910031234",
           "DE102019031234A1",
           "DE102019031234",
           {"DE 10 2019 031 234.5", "DE102019031234", "DE201910031234"},
           {"DE 20 2019 031 234", "DE 10 2019 031 235"}},
          {"US20080345678", "US2009123456A1", "US20080345678", {"US20080345678"}, {"US20080345679"}},
      });
}

// The publications: the epodoc number without its kind code names any
// document of its number; the docdb form's kind code names one.
TEST(ServiceNumbers, EveryPublicationTheServiceWritesMeetsItsTypedForms) {
  ExpectMeetings(kPub, NumberKind::kOfficePublication,
                 {
                     {"WO2009085664",
                      "",
                      "WO2009085664",
                      {"WO 2009/085664", "WO2009085664A2", "WO 2009/085664 A2", "WO/2009/085664"},
                      {"WO 2009/085665", "WO 2008/085664"}},
                     {"WO2009085664A2", "", "WO2009085664A2", {"WO 2009/085664 A2", "WO 2009/085664"}, {}},
                     {"KR20100001234",
                      "",
                      "KR20100001234",
                      {"KR20100001234U", "KR 20-2010-0001234", "KR20100001234A"},
                      {"KR20100001235U"}},
                     {"KR20100001234U",
                      "",
                      "KR20100001234U",
                      {"KR 20-2010-0001234", "KR20100001234", "KR 20-2010-0001234 U"},
                      {"KR20100001234A", "KR 10-2010-0001234", "KR 30-2010-0001234"}},
                     {"CN1234567", "", "CN1234567", {"CN1234567A", "CN1234567B", "CN 1234567 B"}, {"CN1234568A"}},
                     {"CN1234567B", "", "CN1234567B", {"CN 1234567 B", "CN1234567"}, {"CN1234567A"}},
                     {"JP3123456", "", "JP3123456", {"JP3123456B2", "JP3123456U", "JP 3123456 B2"}, {"JP3123457B2"}},
                     {"JP3123456B2", "", "JP3123456B2", {"JP 3123456 B2", "JP3123456"}, {"JP3123456U"}},
                     {"EP1234567", "", "EP1234567", {"EP1234567A1", "EP 1 234 567 B1"}, {"EP1234568A1"}},
                     {"DE102019031234", "", "DE102019031234", {"DE 10 2019 031 234 A1"}, {"DE 10 2019 031 235 A1"}},
                     {"US2009123456", "", "US2009123456", {"US 2009/0123456 A1", "US20090123456A1"}, {"US2009123457"}},
                 });
}

}  // namespace
