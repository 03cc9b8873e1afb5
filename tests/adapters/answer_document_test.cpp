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
      {"an old Chinese grant under a number of its own", 1, {.PubNO = "CN1234567A"}, {.PubNO = "CN1123456C"}, ""},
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

}  // namespace
