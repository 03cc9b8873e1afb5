// The version a merge takes from each file it appends must be the one qpdf
// reads (its own reading compiles a regular expression on every call, too
// slow for a merge of many small files).

#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/pdf/header_version.h"

namespace {

struct Claim {
  std::string version;
  int extensionLevel;
};

void PrintTo(const Claim& c, std::ostream* os) { *os << c.version << " level " << c.extensionLevel; }

// A one-page document whose header and catalog claim what is given.
std::string Claiming(const Claim& claim) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.forcePDFVersion(claim.version, claim.extensionLevel);
  writer.write();
  const std::unique_ptr<Buffer> bytes(writer.getBuffer());
  return {reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()};
}

std::string Text(const PDFVersion& v) {
  std::string version;
  int level = 0;
  v.getVersion(version, level);
  return version + " level " + std::to_string(level);
}

class HeaderVersionAsQpdf : public ::testing::TestWithParam<Claim> {};

TEST_P(HeaderVersionAsQpdf, ReadsWhatQpdfReads) {
  const std::string bytes = Claiming(GetParam());
  QPDF pdf;
  pdf.processMemoryFile("claim", bytes.data(), bytes.size());
  EXPECT_EQ(Text(pdf::DocumentVersion(pdf)), Text(pdf.getVersionAsPDFVersion()));
}

INSTANTIATE_TEST_SUITE_P(Claims, HeaderVersionAsQpdf,
                         ::testing::Values(Claim{"1.3", 0}, Claim{"1.7", 0}, Claim{"1.7", 3}, Claim{"2.0", 0},
                                           Claim{"1.10", 0}, Claim{"12.34", 0}));

TEST(HeaderVersion, TextWithoutAVersionIsOnePointThree) {
  for (const char* text : {"", " ", "1", "1.", ".7", "-1.7", "x1.7"}) {
    EXPECT_EQ(Text(pdf::HeaderVersion(text, 0)), "1.3 level 0") << "'" << text << "'";
  }
  EXPECT_EQ(Text(pdf::HeaderVersion(" \t1.7x", 2)), "1.7 level 2");
}

TEST(HeaderVersion, ANumberTooLargeIsRefusedAsByQpdf) {
  // qpdf writes no such header; its reading finds the objects moved on.
  const std::string bytes = "%PDF-99999999999.3" + Claiming({"1.3", 0}).substr(8);
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("claim", bytes.data(), bytes.size());
  ASSERT_EQ(pdf.getPDFVersion(), "99999999999.3");
  EXPECT_ANY_THROW(pdf.getVersionAsPDFVersion());
  EXPECT_THROW(pdf::DocumentVersion(pdf), std::range_error);
  EXPECT_EQ(Text(pdf::HeaderVersion("1.2147483647", 0)), "1.2147483647 level 0");
  EXPECT_THROW(pdf::HeaderVersion("1.2147483648", 0), std::range_error);
}

}  // namespace
