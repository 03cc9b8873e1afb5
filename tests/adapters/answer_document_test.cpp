// The one rule over a site's answer: which of its numbers name another
// document than the case's, by the site's grammar, for every number type.

#include <gtest/gtest.h>

#include <string>

#include "adapters/frame/answer_document.h"

namespace {

using brivo::adapters::AnotherDocument;
using brivo::adapters::CaseNumbers;

TEST(AnswerDocument, NumbersOfAnotherDocumentByTheSitesGrammar) {
  const struct {
    const char* name;
    int32_t site;
    CaseNumbers ofCase;
    CaseNumbers answer;
    const char* named;  // the answer's number named; "" for none
  } rows[] = {
      {"another grant's page", 30, {.RegNO = "6123456"}, {.RegNO = "7,654,321"}, "7,654,321"},
      {"the grant's own page", 30, {.RegNO = "7654321"}, {.RegNO = "7,654,321"}, ""},
      {"a case numbered from its grant", 30, {.IPNO = "6123456"}, {.RegNO = "7,654,321"}, "7,654,321"},
      {"another publication's page", 31, {.PubNO = "20100012345"}, {.PubNO = "20100054321"}, "20100054321"},
      {"another application's record", 11, {.AppNO = "JP2010123456"}, {.AppNO = "JP19990012345"}, "JP19990012345"},
      {"the application in the service's form", 11, {.AppNO = "JP2010123456"}, {.AppNO = "JP20100123456"}, ""},
      {"a Korean application without its right", 11, {.AppNO = "KR2020100012345"}, {.AppNO = "KR20100012345"}, ""},
      {"a Korean application of the other right", 11, {.AppNO = "KR2020100012345"}, {.AppNO = "KR1020100012345"},
       "KR1020100012345"},
      {"a US application's series code beside the service's year", 11, {.AppNO = "US12345678"},
       {.AppNO = "US20080345678"}, ""},
      {"the patent's record for its utility model", 11, {.PubNO = "JP3123456U"}, {.PubNO = "JP3123456B2"},
       "JP3123456B2"},
      {"an old Chinese grant under a number of its own, the record of the case's application", 1,
       {.AppNO = "200410012345", .PubNO = "CN1234567A"}, {.AppNO = "200410012345.6", .PubNO = "CN100456789C"}, ""},
      {"another Chinese publication, the case's application unknown", 1, {.PubNO = "CN1234567A"},
       {.AppNO = "200410012345", .PubNO = "CN100456789C"}, "CN100456789C"},
      {"another Chinese publication of another application", 1, {.AppNO = "200510054321", .PubNO = "CN101234567A"},
       {.PubNO = "CN1345678A"}, "CN1345678A"},
      {"another Chinese grant, the case's application unknown", 1, {.PubNO = "CN100456780C"},
       {.PubNO = "CN100456789C"}, "CN100456789C"},
      {"an old Chinese examined application", 1, {.PubNO = "CN1234567A"}, {.PubNO = "CN1234567B"}, "CN1234567B"},
      {"a Chinese application with its check digit", 1, {.AppNO = "201010123456"}, {.AppNO = "CN201010123456.7"}, ""},
      {"another Chinese application", 1, {.AppNO = "201010123456.7"}, {.AppNO = "201010654321.X"},
       "201010654321.X"},
      {"a number the grammar does not read", 30, {.RegNO = "6123456"}, {.RegNO = "n/a 1"}, ""},
      {"a type the site has no grammar for", 10, {.AppNO = "EP08012345"}, {.AppNO = "EP09054321"}, ""},
      {"a number the case does not hold", 30, {.PubNO = "6123456"}, {.RegNO = "7,654,321"}, ""},
      {"another office's publication", 11, {.PubNO = "JP2005123456A"}, {.PubNO = "EP2400812A1"}, "EP2400812A1"},
      {"another office's application", 11, {.AppNO = "US12345678"}, {.AppNO = "EP20110170977"}, "EP20110170977"},
      // The number a case is added by is its number where it holds no other.
      {"a page of another publication than the number typed", 250, {.IPNO = "US7654322B2"},
       {.PubNO = "US7654321B2"}, "US7654321B2"},
      {"the page of the number typed", 250, {.IPNO = "US7654321B2"}, {.PubNO = "US7654321B2"}, ""},
      {"an older page of another grant", 250, {.IPNO = "US6000001"}, {.RegNO = "6000000"}, "6000000"},
      {"an older page of the grant typed", 250, {.IPNO = "US5123456"}, {.PubNO = "US5123456", .RegNO = "5123456"},
       ""},
      {"an older page of a grant for the publication typed", 250, {.IPNO = "US20100268739A1"},
       {.RegNO = "6000000"}, "6000000"},
      {"an older page of a publication for the grant typed", 250, {.IPNO = "US6000000"},
       {.PubNO = "US2010/0268739A1"}, "US2010/0268739A1"},
      {"an older page of a grant for a publication held", 250, {.PubNO = "US20100268739A1", .IPNO = "US20100268739A1"},
       {.RegNO = "6000000"}, "6000000"},
      {"an older page of the publication typed", 250, {.IPNO = "US20100268739A1"}, {.PubNO = "US2010/0268739A1"},
       ""},
      {"a record of another publication than the key", 60, {.IPNO = "JP,2006-654321,A"},
       {.AppNO = "2004-123456", .PubNO = "2005-123456"}, "2005-123456"},
      {"the record of the key", 60, {.IPNO = "JP,2005-123456,A"}, {.AppNO = "2004-123456", .PubNO = "2005-123456"},
       ""},
      {"a record of a publication for a grant's key", 60, {.IPNO = "JP,3999999,B2"}, {.PubNO = "2005-123456"},
       "2005-123456"},
      // A result list's row: its key, or the number it was stored under.
      {"a WIPO row answered with another publication", 20, {.IPNO = "WO2010099999"},
       {.AppNO = "PCT/EP2009/054321", .PubNO = "WO/2010/012345"}, "WO/2010/012345"},
      {"the WIPO row's own publication", 20, {.IPNO = "WO2010012345"}, {.PubNO = "WO/2010/012345"}, ""},
      {"a PatentLens key answered with another patent's page", 240,
       {.RegNO = "US_7654322_B2", .IPNO = "US_7654322_B2"}, {.PubNO = "US 7654321 B2", .RegNO = "US_7654322_B2"},
       "US 7654321 B2"},
      {"the PatentLens key's own page", 240, {.IPNO = "US_7654321_B2"}, {.PubNO = "US 7654321 B2"}, ""},
      {"a PatentLens key of an international publication", 240, {.IPNO = "WO_2006_098765"},
       {.PubNO = "WO 2006/098765"}, ""},
      {"a Canadian row answered with another patent's summary", 40, {.IPNO = "CA2999999"},
       {.PubNO = "CA 2512345"}, "CA 2512345"},
      {"the Canadian row's own summary", 40, {.IPNO = "CA2512345"}, {.PubNO = "CA 2512345"}, ""},
      {"a Hong Kong row answered with another record", 210, {.PubNO = "1234999"}, {.PubNO = "1234567"}, "1234567"},
      {"the Hong Kong row's own record", 210, {.PubNO = "HK1234567"}, {.PubNO = "1234567"}, ""},
      {"a CNIPR mirror row answered with another application", 6, {.AppNO = "CN02100001.2"},
       {.AppNO = "CN02100009"}, "CN02100009"},
      {"the CNIPR mirror row's own application", 6, {.AppNO = "02100001"}, {.AppNO = "CN02100001.2"}, ""},
      {"an Indian published page of another application", 110, {.AppNO = "4321/DEL/2006"},
       {.AppNO = "1234/DEL/2005"}, "1234/DEL/2005"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto other = AnotherDocument(row.ofCase, row.answer, row.site);
    EXPECT_EQ(other ? other->answered : std::string(), row.named);
  }
}

// Every length and form each office's grammar reads an application in: two
// that differ are two documents; one document's forms are one; only forms
// the grammar cannot bring together tell nothing.
TEST(AnswerDocument, ApplicationsOfEveryLengthEachGrammarReads) {
  const struct {
    int32_t site;
    const char* ofCase;
    const char* answered;
    bool two;
  } rows[] = {
      // Chinese: eight digits before 2003, twelve since; the service's year in full for the old ones.
      {11, "CN97112345.X", "CN200910123456.7", true},
      {11, "CN 97 1 12346", "CN200410012345", true},
      {11, "CN200410012345", "CN97112346", true},
      {11, "CN97112345", "CN97112346", true},
      {11, "CN 97 1 12345", "CN19971012345", false},
      {11, "CN97112345.X", "CN97112345", false},
      {11, "CN200910123456.7", "CN200910123456", false},
      {11, "ZL200910123456.7", "CN200910123456", false},
      {1, "CN97112345.X", "200910123456.7", true},
      {1, "97112345.X", "200910123456.7", true},
      {1, "200910123456.7", "97112345", true},
      {1, "CN97112345", "97112345.X", false},
      {5, "CN97112345.X", "CN200910123456.7", true},
      {7, "97112345", "200910123456", true},
      {251, "97112345", "200910123456.7", true},
      {252, "CN97112345.X", "CN200910123456.7", true},
      {6, "CN02100001.2", "CN200310000001", true},
      // German: the older type and year's two digits, the type-first numbers since 2004, the
      // service's year first, utility models beside patents.
      {11, "DE 195 12 345.6", "DE102007031234", true},
      {11, "DE19512345", "DE19512346", true},
      {11, "DE19512345.6", "DE 195 12 345", false},
      {11, "DE102019031234", "DE201910031234", false},
      {11, "DE 10 2019 031 234.5", "DE102019031234", false},
      {11, "DE 20 2010 031 234", "DE102020031234", true},
      {11, "DE102020031234", "DE 20 2010 031 234", true},
      {11, "DE 20 2010 031 234", "DE201020031234", false},
      {11, "DE202020031234", "DE 20 2020 031 234", false},
      {11, "DE102011000001", "DE 20 2011 000 001", true},
      // A case an earlier version stored in the printed order, digits alone.
      {11, "DE202010031234", "DE102020031234", true},
      {11, "DE202010031234", "DE 20 2010 031 234.5", false},
      {50, "195 12 345.6", "10 2011 000 001.4", true},
      {50, "DE19512345.6", "102011000001.4", true},
      {50, "102011000001.4", "10 2011 000 001.4", false},
      {50, "102011000001.4", "102012000002.2", true},
      // Indian: "1234/DEL/2005" before 2007, twelve digits since.
      {110, "567/MUM/2006", "1234/DEL/2005", true},
      {110, "1234/DEL/2005", "201647012345", true},
      {110, "IN201647012345", "201647012345", false},
      {110, "1234/DEL/2005", "01234/DEL/2005", false},
      {110, "1234/DELNP/2005", "1234/DEL/2005", true},
      // The other offices' forms.
      {11, "EP 08 012 345.6", "EP20080012345", false},
      {11, "EP08012345", "EP20080054321", true},
      {11, "JP 2010-123456", "JP20100123456", false},
      {11, "JP H10-123456", "JP19980123456", false},
      {11, "JP 2010-123456", "JP19980123456", true},
      {11, "KR 10-2010-0012345", "KR20100012345", false},
      {11, "KR 10-2010-0012345", "KR20100054321", true},
      {11, "TW99123456", "TW099123456", false},
      {11, "TW099123456", "TW100123456", true},
      {11, "AU 2010 201 234", "AU2010201234", false},
      {11, "AU2010201234", "AU2011100002", true},
      {11, "IN201647012345", "IN201647054321", true},
      {11, "PCT/US2008/086599", "WO2008US86599", false},
      {11, "PCT/US2008/086599", "WO2008US86600", true},
      {11, "US 12/345,678", "US12345678", false},
      {11, "US12345678", "US12345679", true},
      {11, "US20080345678", "US20080345679", true},
      {11, "US12345678", "US20080345678", false},
      {11, "FR0012345", "FR20000012345", false},
      {11, "FR0012345", "FR0054321", true},
      {70, "1020050012345", "20050012345", false},
      {70, "1020050012345", "2020050012345", true},
      {200, "99101234", "099101234", false},
      {200, "099101234", "098104321", true},
      {80, "2010201234", "AU 2010 201 234", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.site) + " " + row.ofCase + " against " + row.answered);
    const auto other = AnotherDocument({.AppNO = row.ofCase}, {.AppNO = row.answered}, row.site);
    EXPECT_EQ(other.has_value(), row.two);
  }
}

}  // namespace
