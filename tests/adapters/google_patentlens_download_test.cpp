// brivo download of one Google Patents case and one PatentLens case on a
// base directory made as brivo init makes it, the sites served from the
// loopback server: the stored columns and the files read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "host/commands.h"
#include "host/run_log.h"
#include "platform/db/connection.h"
#include "platform/image/bitmap.h"
#include "platform/image/jpeg_encode.h"
#include "platform/pdf/toolkit.h"
#include "tests/adapters/base_database.h"
#include "tests/adapters/case_world.h"
#include "tests/adapters/pdf_forms.h"
#include "tests/db/scratch_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::Reply;

using testsupport::CommandOutput;

class GooglePatentLensDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { brivo::host::InitBaseDirectory(base); }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Query(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  void AddCase(const std::string& id, int site, const std::string& ipno, const std::string& url) const {
    Exec("UPDATE Site SET URL = '" + server.Url("/") + "' WHERE ID = " + std::to_string(site));
    Exec("INSERT INTO CaseInfo (ID, SiteID, IPNO, URL, CaseTypeID, DownloadStatusID, IsDeleted) VALUES ('" + id +
         "', '" + std::to_string(site) + "', '" + ipno + "', '" + url + "', '99', '0', '0')");
  }
  int Download(const std::string& id) const {
    std::ostringstream out, err;
    const int code = brivo::host::RunBrivo(
        {"download", "--base", base, "--items", "basic,legal,family,citations,doc,front,picture", id}, out, err);
    output = out.str() + err.str();
    return code;
  }
  std::string Pdf(int pages) const { return adaptertest::PdfBytes(work.path(), pages); }
  std::string Jpeg() const { return adaptertest::JpegBytes(work.path()); }
  std::string CaseFile(const std::string& id, const std::string& name) const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base))
      if (entry.path().generic_string().find(id) != std::string::npos && entry.path().filename() == name)
        return entry.path().generic_string();
    return {};
  }
  std::string Fixture(const std::string& name) const { return adaptertest::SitePage(name, server.Url("")); }
  void SetCheckMemoryBound(const std::string& value) const {
    std::ostringstream out, err;
    ASSERT_EQ(brivo::host::RunBrivo({"setting", "set", "CheckMemoryBound", value, "--base", base}, out, err), 0)
        << out.str() << err.str();
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server;
  // Slow enough that a step of a sanitized build never looks like a stalled engine.
  testsupport::FastClock fast{50};
  testsupport::ScopedClock scoped{fast};
  mutable std::string output;
};

TEST_F(GooglePatentLensDownloadTest, GooglePatentsCase) {
  const std::string id = "{60061E00-0000-0000-0000-000000000001}";
  AddCase(id, 250, "US7654321", "");
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(Fixture("google/case_intl.html")));
  server.On({.path = "/patents/US7654321.pdf"}, Reply::Ok(Pdf(2), "application/pdf"));
  server.On({.path = "/patents/US7654321/US07654321-20100202-D00000.jpg"}, Reply::Ok(Jpeg(), "image/jpeg"));
  ASSERT_EQ(Download(id), 0) << output;
  EXPECT_EQ(Query("SELECT DownloadStatusID, PubNO, AppDate, LawStatus, DocStatusID, DocFStatusID FROM CaseInfo "
                  "WHERE ID = '" + id + "'"),
            "8|US7654321B2|2006-03-03|(AS)Assignment|1|1");
  EXPECT_FALSE(CaseFile(id, "AbstractPic.jpg").empty());
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile(id, "Doc.pdf") + "'").find("Pages:           2"), std::string::npos);
  EXPECT_NE(CommandOutput("qpdf --check '" + CaseFile(id, "DocFrontPage.pdf") + "'").find("No syntax or stream"),
            std::string::npos);
}

// A signed document the toolkit refuses for its form alone (its
// cross-reference entries end in a line feed alone) keeps every byte the
// site sent; its front page is made from qpdf's plain copy of it.
TEST_F(GooglePatentLensDownloadTest, ASignedDocumentIsKeptAsItCame) {
  const std::string id = "{60061E00-0000-0000-0000-000000000002}";
  AddCase(id, 250, "US7654321", "");
  const std::string signedPdf = pdftest::SignedWithBareLineFeeds();
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(Fixture("google/case_intl.html")));
  server.On({.path = "/patents/US7654321.pdf"}, Reply::Ok(signedPdf, "application/pdf"));
  server.On({.path = "/patents/US7654321/US07654321-20100202-D00000.jpg"}, Reply::Ok(Jpeg(), "image/jpeg"));
  ASSERT_EQ(Download(id), 0) << output;
  EXPECT_EQ(Query("SELECT DocStatusID, DocFStatusID FROM CaseInfo WHERE ID = '" + id + "'"), "1|1");
  std::ifstream kept(CaseFile(id, "Doc.pdf"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), signedPdf);
  EXPECT_NE(CommandOutput("qpdf --check '" + CaseFile(id, "DocFrontPage.pdf") + "'").find("No syntax or stream"),
            std::string::npos);
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile(id, "DocFrontPage.pdf") + "'").find("Pages:           1"),
            std::string::npos);
}

// A case file found damaged on disk, as a cut Doc.pdf after a full disk
// or a "truncate -s": the next download puts it to the checker, refuses
// it, logs why, fetches it again and ends with the whole file.
TEST_F(GooglePatentLensDownloadTest, ADamagedFileOnDiskIsFetchedAgain) {
  const std::string id = "{60061E00-0000-0000-0000-000000000003}";
  AddCase(id, 250, "US7654321", "");
  const std::string document = Pdf(2);
  const std::string picture = Jpeg();
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(Fixture("google/case_intl.html")));
  server.On({.path = "/patents/US7654321.pdf"}, Reply::Ok(document, "application/pdf"));
  server.On({.path = "/patents/US7654321/US07654321-20100202-D00000.jpg"}, Reply::Ok(picture, "image/jpeg"));
  ASSERT_EQ(Download(id), 0) << output;
  const std::string pdfPath = "/patents/US7654321.pdf";
  const std::string picturePath = "/patents/US7654321/US07654321-20100202-D00000.jpg";
  const struct {
    const char* name;
    std::vector<std::string> cut;  // the files cut, the case's own file first
    double keep;                   // the part of each file left
    std::string fetched;           // what the site is asked for again; empty: nothing
  } rows[] = {
      {"document cut, its page whole", {"Doc.pdf"}, 0.5, ""},
      {"document and page cut", {"Doc.pdf", "000001.pdf"}, 0.5, pdfPath},
      {"document and page emptied", {"Doc.pdf", "000001.pdf"}, 0, pdfPath},
      {"picture cut", {"AbstractPic.jpg"}, 0.5, picturePath},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> files;
    for (const std::string& name : row.cut) {
      files.push_back(CaseFile(id, name));
      ASSERT_FALSE(files.back().empty()) << name;
      std::filesystem::resize_file(files.back(), static_cast<std::uintmax_t>(
                                                     static_cast<double>(std::filesystem::file_size(files.back())) *
                                                     row.keep));
    }
    server.ClearRequests();
    const brivo::host::RunLog log(base + "/LogFile");
    ASSERT_EQ(Download(id), 0) << output;
    EXPECT_EQ(Query("SELECT DownloadStatusID, DocStatusID, APicStatusID FROM CaseInfo WHERE ID = '" + id + "'"),
              "8|1|1");
    int fetched = 0;
    for (const auto& request : server.Requests()) fetched += request.path == row.fetched ? 1 : 0;
    EXPECT_EQ(fetched, row.fetched.empty() ? 0 : 1);
    if (!row.fetched.empty()) {
      EXPECT_EQ(testsupport::ReadFileBytes(files.front()), row.fetched == pdfPath ? document : picture);
    }
    EXPECT_NE(CommandOutput("qpdf --check '" + CaseFile(id, "Doc.pdf") + "'").find("No syntax or stream"),
              std::string::npos);
    std::string said;
    for (const std::string& entry : log.NewEntries()) said += entry + "\n";
    const std::string empty = row.keep == 0 ? " (it is empty)" : "";
    for (const std::string& file : files) {
      EXPECT_NE(said.find(file + " found on disk does not pass the check" + empty + ": it is fetched again;ID:" + id),
                std::string::npos)
          << said;
      // The checker's own reason comes first.
      if (row.keep > 0 && file.ends_with(".pdf")) {
        EXPECT_NE(said.find("damaged PDF " + file + ": no end-of-file marker"), std::string::npos) << said;
      }
    }
  }
}

// A found file of another kind than its name's download is checked as (a
// JPEG copied over Doc.pdf or the front page, a PDF over the picture) does
// not count: the next download refuses it and makes or fetches it again.
TEST_F(GooglePatentLensDownloadTest, AFoundFileOfAnotherKindIsFetchedAgain) {
  const std::string id = "{60061E00-0000-0000-0000-000000000004}";
  AddCase(id, 250, "US7654321", "");
  const std::string document = Pdf(2);
  const std::string picture = Jpeg();
  const std::string pdfPath = "/patents/US7654321.pdf";
  const std::string picturePath = "/patents/US7654321/US07654321-20100202-D00000.jpg";
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(Fixture("google/case_intl.html")));
  server.On({.path = pdfPath}, Reply::Ok(document, "application/pdf"));
  server.On({.path = picturePath}, Reply::Ok(picture, "image/jpeg"));
  ASSERT_EQ(Download(id), 0) << output;
  const struct {
    const char* name;
    std::vector<std::string> replaced;  // the files replaced, the case's own first
    std::string by;
    std::string fetched;                // what the site is asked for again; empty: nothing
  } rows[] = {
      {"a JPEG over the document", {"Doc.pdf"}, picture, ""},
      {"a JPEG over the document and its page", {"Doc.pdf", "000001.pdf"}, picture, pdfPath},
      {"a JPEG over the front page", {"DocFrontPage.pdf"}, picture, ""},
      {"a PDF over the picture", {"AbstractPic.jpg"}, document, picturePath},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> files;
    for (const std::string& name : row.replaced) {
      files.push_back(CaseFile(id, name));
      ASSERT_FALSE(files.back().empty()) << name;
      std::ofstream(files.back(), std::ios::binary | std::ios::trunc) << row.by;
    }
    server.ClearRequests();
    const brivo::host::RunLog log(base + "/LogFile");
    ASSERT_EQ(Download(id), 0) << output;
    EXPECT_EQ(Query("SELECT DownloadStatusID, DocStatusID, DocFStatusID, APicStatusID FROM CaseInfo WHERE ID = '" +
                    id + "'"),
              "8|1|1|1");
    int fetched = 0;
    for (const auto& request : server.Requests()) fetched += request.path == row.fetched ? 1 : 0;
    EXPECT_EQ(fetched, row.fetched.empty() ? 0 : 1);
    EXPECT_NE(testsupport::ReadFileBytes(files.front()), row.by);
    for (const char* name : {"Doc.pdf", "DocFrontPage.pdf"}) {
      EXPECT_NE(CommandOutput("qpdf --check '" + CaseFile(id, name) + "'").find("No syntax or stream"),
                std::string::npos)
          << name;
    }
    EXPECT_EQ(testsupport::ReadFileBytes(CaseFile(id, "AbstractPic.jpg")), picture);
    std::string said;
    for (const std::string& entry : log.NewEntries()) said += entry + "\n";
    for (const std::string& file : files) {
      EXPECT_NE(said.find(file + " found on disk does not pass the check: it is fetched again;ID:" + id),
                std::string::npos)
          << said;
    }
  }
}

// A Finished case whose document its check cannot judge (the memory bound
// lowered below what any check needs): nothing is deleted or fetched
// again, the case is not Finished, and the summary names the bound.
TEST_F(GooglePatentLensDownloadTest, AFileItsCheckCannotJudgeIsKept) {
  const std::string id = "{60061E00-0000-0000-0000-000000000005}";
  AddCase(id, 250, "US7654321", "");
  const std::string document = Pdf(2);
  const std::string pdfPath = "/patents/US7654321.pdf";
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(Fixture("google/case_intl.html")));
  server.On({.path = pdfPath}, Reply::Ok(document, "application/pdf"));
  server.On({.path = "/patents/US7654321/US07654321-20100202-D00000.jpg"}, Reply::Ok(Jpeg(), "image/jpeg"));
  ASSERT_EQ(Download(id), 0) << output;
  const std::string doc = CaseFile(id, "Doc.pdf");
  const std::string page = CaseFile(id, "000001.pdf");
  ASSERT_FALSE(page.empty());
  ASSERT_NO_FATAL_FAILURE(SetCheckMemoryBound("100"));
  server.ClearRequests();
  std::ostringstream out, err;
  EXPECT_NE(brivo::host::RunBrivo({"download", "--base", base, "--items", "doc", id}, out, err), 0);
  output = out.str() + err.str();
  EXPECT_EQ(testsupport::ReadFileBytes(doc), document);
  EXPECT_EQ(testsupport::ReadFileBytes(page), document);
  int fetched = 0;
  for (const auto& request : server.Requests()) fetched += request.path == pdfPath ? 1 : 0;
  EXPECT_EQ(fetched, 0);
  EXPECT_NE(Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'"), "8");
  EXPECT_NE(Query("SELECT DocStatusID FROM CaseInfo WHERE ID = '" + id + "'"), "1");
  EXPECT_NE(output.find("too large to check under CheckMemoryBound (100 MiB)"), std::string::npos) << output;
}

// A found file too large for its check (the memory bound of 160 MiB leaves
// 32 MiB of file; the pages beside it are small and pass): it is kept
// byte for byte, no step writes over it (not the document rebuilt from its
// page, not the front page or picture made again), and its item fails
// saying why. A page too large is not fetched again nor merged.
TEST_F(GooglePatentLensDownloadTest, AFoundFileTooLargeToCheckIsNeitherFetchedNorWrittenOver) {
  const std::string id = "{60061E00-0000-0000-0000-000000000006}";
  AddCase(id, 250, "US7654321", "");
  const std::string document = Pdf(2);
  const std::string pdfPath = "/patents/US7654321.pdf";
  const std::string picturePath = "/patents/US7654321/US07654321-20100202-D00000.jpg";
  server.On({.path = "/patents/US7654321", .query = "cl=en&hl=en"}, Reply::Ok(Fixture("google/case_intl.html")));
  server.On({.path = pdfPath}, Reply::Ok(document, "application/pdf"));
  server.On({.path = picturePath}, Reply::Ok(Jpeg(), "image/jpeg"));
  // Past what 160 MiB leaves beside the checker's own 128.
  const std::string large = "%PDF-1.4\n" + std::string((33u << 20), ' ');
  const struct {
    const char* name;
    const char* removed;  // a file taken away first, so the found one is needed; "" none
    const char* column;   // the item's status column
    const char* fetched;  // what must not be asked again; "" nothing
  } rows[] = {
      {"Doc.pdf", "", "DocStatusID", ""},
      {"DocFrontPage.pdf", "", "DocFStatusID", ""},
      {"AbstractPic.jpg", "", "APicStatusID", "/patents/US7654321/US07654321-20100202-D00000.jpg"},
      {"000001.pdf", "Doc.pdf", "DocStatusID", "/patents/US7654321.pdf"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(SetCheckMemoryBound(""));
    ASSERT_EQ(Download(id), 0) << output;
    const std::string file = CaseFile(id, row.name);
    ASSERT_FALSE(file.empty());
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << large; }
    if (*row.removed != 0) std::filesystem::remove(CaseFile(id, row.removed));
    ASSERT_NO_FATAL_FAILURE(SetCheckMemoryBound("160"));
    server.ClearRequests();
    EXPECT_NE(Download(id), 0) << output;
    EXPECT_TRUE(testsupport::ReadFileBytes(file) == large) << "written over";
    if (*row.fetched != 0) {
      for (const auto& request : server.Requests()) EXPECT_NE(request.path, row.fetched);
    }
    EXPECT_EQ(Query("SELECT " + std::string(row.column) + " FROM CaseInfo WHERE ID = '" + id + "'"), "3");
    const std::string errInfo = Query("SELECT ErrInfo FROM CaseInfo WHERE ID = '" + id + "'");
    EXPECT_NE(errInfo.find("The file could not be checked (the check ended: too large to check under "
                           "CheckMemoryBound (160 MiB)):" + file),
              std::string::npos)
        << errInfo;
    std::filesystem::remove(file);
  }
}

TEST_F(GooglePatentLensDownloadTest, PatentLensCase) {
  const std::string id = "{1E550000-0000-0000-0000-000000000001}";
  AddCase(id, 240, "US_7654321_B2", server.Url("/patentlens/patents.html?patnums=US_7654321_B2"));
  Exec("INSERT INTO SystemConfig (ID, Name, NameE, Value, ControlType, Remark) VALUES "
       "('{00000000-0400-0000-0000-0000000000F1}', 'Image server', 'PatentLensImageServer', '" + server.Url("") +
       "', 10, '')");
  server.On({.path = "/patentlens/frontpage.html"}, Reply::Ok(Fixture("patentlens/frontpage.html")));
  server.On({.path = "/imageserver/showimage.html"}, Reply::Ok(Fixture("patentlens/showimage_one.html")));
  server.On({.path = "/imageserver/getimage/US_7654321_B2.pdf"}, Reply::Ok(Pdf(3), "application/pdf"));
  ASSERT_EQ(Download(id), 0) << output;
  EXPECT_EQ(Query("SELECT DownloadStatusID, Name, Inventor, DocStatusID, DocFStatusID FROM CaseInfo WHERE ID = '" +
                  id + "'"),
            "8|Widget with a hinge|Jane Smith;John Doe|1|1");
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile(id, "Doc.pdf") + "'").find("Pages:           3"), std::string::npos);
  EXPECT_NE(CommandOutput("pdfinfo '" + CaseFile(id, "DocFrontPage.pdf") + "'").find("Pages:           1"),
            std::string::npos);
}

}  // namespace
