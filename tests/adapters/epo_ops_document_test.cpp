// The full document of EPO Open Patent Services fetched page by page with
// its range header, merged with a bookmark per section, and the front page
// made from the first pages; read back with qpdf and pdfinfo.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dal/state/library_state.h"
#include "engine/adapter_runtime.h"
#include "tests/adapters/epo_ops_world.h"

namespace {

using namespace brivo;
using adaptertest::CountOf;

class OpsDocumentTest : public adaptertest::OpsWorld {
 public:
  // The images answer of the EP case with its full document's page count as given.
  void ImagesWithPageCount(const std::string& count) {
    std::string answer = Answer("images_ep.xml");
    const std::string written = "number-of-pages=\"12\"";
    answer.replace(answer.find(written), written.size(), "number-of-pages=\"" + count + "\"");
    site.On({.method = "POST", .path = std::string(adaptertest::kRest) + "published-data/publication/epodoc/images",
             .body = "EP1234567"},
            testsupport::Reply::Ok(answer, "application/xml"));
  }

  // The Chinese case CN1345678, whose record names two publications with a
  // full document each, every page of them served.
  void ServeCnCase() {
    ServeEpCase();
    OnPost("published-data/publication/epodoc/full-cycle", "CN1345678", "full_cycle_cn.xml");
    OnPost("published-data/publication/epodoc/images", "CN1345678", "images_cn_first.xml");
    OnPost("published-data/publication/epodoc/images", "CN100456789", "images_cn_second.xml");
    for (const char* part : {"CN/1345678/A/fullimage", "CN/100456789/C/fullimage"})
      OnPath("GET", std::string("published-data/images/") + part,
             testsupport::Reply::Ok(Answer("page.pdf"), "application/pdf"));
  }

 protected:
  std::vector<std::string> Progress() const {
    std::vector<std::string> out;
    for (const auto& r : controller->reports) {
      if (r.status.find("/") != std::string::npos) out.push_back(r.status);
    }
    return out;
  }
};

std::string Pages(const std::string& pdf) {
  const std::string info = adaptertest::ShellOutput("pdfinfo '" + pdf + "' 2>&1");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? info : info.substr(at + 6, info.find('\n', at) - at - 6);
}

std::string Outline(const std::string& pdf) {
  return adaptertest::ShellOutput("qpdf --json --json-key=outlines '" + pdf + "' 2>&1");
}

TEST_P(OpsDocumentTest, TwelvePagesInRangesMergedWithSectionBookmarks) {
  ServeEpCase();
  const std::string id = AddCase("EP1234567");
  RunCase(id, wtDownDoc | wtDownDocFrontPage);
  EXPECT_EQ(Current().DocStatusID(), "1");
  EXPECT_EQ(Current().DocFStatusID(), "1");
  EXPECT_EQ(Current().DownloadStatusID(), "8");

  const auto pages = RequestsTo("published-data/images/EP/1234567/A1/fullimage");
  ASSERT_EQ(pages.size(), 12u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].Header("X-OPS-Range"), std::to_string(i + 1));
    EXPECT_EQ(pages[i].Header("Accept"), "application/pdf");
  }
  const std::vector<std::string> progress = Progress();
  ASSERT_EQ(progress.size(), 12u);
  EXPECT_EQ(progress[0], "[WN_DownDoc]:1/12");
  EXPECT_EQ(progress[11], "[WN_DownDoc]:12/12");
  EXPECT_TRUE(std::filesystem::exists(CaseFolder(id) + "/Pages/000012.pdf"));

  const std::string doc = CaseFolder(id) + "/Doc.pdf";
  EXPECT_EQ(Pages(doc), "           12") << doc;
  EXPECT_NE(adaptertest::ShellOutput("qpdf --check '" + doc + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);
  const std::string outline = Outline(doc);
  for (const char* title : {"BIBLIOGRAPHY", "ABSTRACT", "DESCRIPTION", "CLAIMS", "DRAWINGS", "SEARCH_REPORT"})
    EXPECT_NE(outline.find(std::string("\"title\": \"") + title + "\""), std::string::npos) << title << outline;
  // The front page: the first page, without a request of its own.
  EXPECT_EQ(Pages(CaseFolder(id) + "/DocFrontPage.pdf"), "           1");

  // Fresh pages in the cache: merged again without requests.
  site.ClearRequests();
  std::filesystem::remove(doc);
  RunCase(id, wtDownDoc);
  EXPECT_TRUE(RequestsTo("published-data/images/EP/1234567/A1/fullimage").empty());
  EXPECT_EQ(Pages(doc), "           12");
}

struct DocumentRow {
  const char* name;
  int32_t workType;
  std::function<void(OpsDocumentTest&)> serve;
  const char* docStatus;
  const char* frontStatus;
  size_t pageRequests;
  std::vector<std::string> progress;  // first and last
  size_t downloadErrors;              // Err_Download texts
};

TEST_P(OpsDocumentTest, DocumentOutcomes) {
  const DocumentRow rows[] = {
      {"front page alone: page 1 only, the progress counts every page",
       wtDownDocFrontPage,
       nullptr,
       "",
       "1",
       1,
       {"[WN_DownDocFrontPage]:1/12", "[WN_DownDocFrontPage]:1/12"},
       0},
      {"no images answer: nothing offered",
       wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic,
       [](OpsDocumentTest& t) {
         t.OnPost("published-data/publication/epodoc/images", "EP1234567", "fault_not_found.xml", 404);
       },
       "2",
       "2",
       0,
       {},
       0},
      {"an answer with drawings only: nothing offered",
       wtDownDoc | wtDownDocFrontPage,
       [](OpsDocumentTest& t) {
         t.OnPost("published-data/publication/epodoc/images", "EP1234567", "images_drawings_only.xml");
       },
       "2",
       "2",
       0,
       {},
       0},
      // The merge needs every page: the document stops at the first one that fails.
      {"the third page fails: no document, the pages obtained stay, no later page is asked for",
       wtDownDoc,
       [](OpsDocumentTest& t) {
         t.Site().On({.method = "GET",
                      .path = std::string(adaptertest::kRest) + "published-data/images/EP/1234567/A1/fullimage",
                      .when = [](const testsupport::RecordedRequest& r) { return r.Header("X-OPS-Range") == "3"; }},
                     testsupport::Reply::WithStatus(404, "Not Found", Answer("fault_not_found.xml")));
       },
       "3",
       "",
       3,
       {"[WN_DownDoc]:1/12", "[WN_DownDoc]:3/12"},
       1},
      {"the third page truncated: asked again as the engine retries, then the document stops",
       wtDownDoc,
       [](OpsDocumentTest& t) {
         const std::string pdf = Answer("page.pdf");
         t.Site().On({.method = "GET",
                      .path = std::string(adaptertest::kRest) + "published-data/images/EP/1234567/A1/fullimage",
                      .when = [](const testsupport::RecordedRequest& r) { return r.Header("X-OPS-Range") == "3"; }},
                     testsupport::Reply::Ok(pdf.substr(0, pdf.size() / 2), "application/pdf"));
       },
       "3",
       "",
       2 + 4,
       {"[WN_DownDoc]:1/12", "[WN_DownDoc]:3/12"},
       1},
      {"a page count past every bound: no page asked for",
       wtDownDoc | wtDownDocFrontPage,
       [](OpsDocumentTest& t) { t.ImagesWithPageCount("2147483647"); },
       "3",
       "3",
       0,
       {},
       2},
      {"a page count that is no number: no page asked for",
       wtDownDoc,
       [](OpsDocumentTest& t) { t.ImagesWithPageCount("twelve"); },
       "3",
       "",
       0,
       {},
       1},
  };
  for (const DocumentRow& row : rows) {
    SCOPED_TRACE(row.name);
    controller->reports.clear();
    ServeEpCase();
    if (row.serve) row.serve(*this);
    const std::string id = AddCase("EP1234567");
    site.ClearRequests();
    RunCase(id, row.workType);
    EXPECT_EQ(Current().DocStatusID(), row.docStatus);
    EXPECT_EQ(Current().DocFStatusID(), row.frontStatus);
    EXPECT_EQ(RequestsTo("published-data/images/EP/1234567/A1/fullimage").size(), row.pageRequests);
    const std::vector<std::string> progress = Progress();
    if (row.progress.empty()) {
      EXPECT_TRUE(progress.empty());
    } else {
      ASSERT_FALSE(progress.empty());
      EXPECT_EQ(progress.front(), row.progress.front());
      EXPECT_EQ(progress.back(), row.progress.back());
    }
    EXPECT_EQ(CountOf(Current().ErrInfo(), "[Err_Download]"), row.downloadErrors) << Current().ErrInfo();
    // No clipping either: the picture is none offered.
    if ((row.workType & wtDownAbstractPic) != 0) {
      EXPECT_EQ(Current().APicStatusID(), "2");
    }
  }
}

// Only a 404 or an answer listing no images says a case has none. Any other
// failure of the images inquiry fails the items that need it, names why,
// and leaves the case for the next run, which fetches them.
TEST_P(OpsDocumentTest, AFailedImagesInquiryFailsTheItemsThatNeedIt) {
  struct FailureRow {
    const char* name;
    std::function<void(OpsDocumentTest&)> serve;
    const char* cause;  // in the case's error text
  };
  const std::string images = std::string(adaptertest::kRest) + "published-data/publication/epodoc/images";
  const auto refuse = [&](int status, const char* statusText, const char* fixture) {
    return [=](OpsDocumentTest& t) {
      t.Site().On({.method = "POST", .path = images, .body = "EP1234567"},
                  testsupport::Reply::WithStatus(status, statusText, Answer(fixture)));
    };
  };
  const FailureRow rows[] = {
      {"the fair-use refusal", refuse(403, "Forbidden", "fault_quota.xml"), "Status:403;statusText:Forbidden"},
      {"a server fault", refuse(500, "Internal Server Error", "fault_server.xml"),
       "Status:500;statusText:Internal Server Error"},
      {"a server unavailable", refuse(503, "Service Unavailable", "fault_server.xml"),
       "Status:503;statusText:Service Unavailable"},
      {"no answer at all",
       [&](OpsDocumentTest& t) {
         t.Site().On({.method = "POST", .path = images, .body = "EP1234567"},
                     testsupport::Reply::Failing(testsupport::Fault::kCloseBeforeReply));
       },
       "The images inquiry failed: "},
      {"an answer cut short, no XML",
       [&](OpsDocumentTest& t) {
         const std::string answer = Answer("images_ep.xml");
         t.Site().On({.method = "POST", .path = images, .body = "EP1234567"},
                     testsupport::Reply::Ok(answer.substr(0, answer.size() / 2), "application/xml"));
       },
       "[Err_ParsingFormat]"},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    ServeEpCase();
    row.serve(*this);
    const std::string id = AddCase("EP1234567");
    site.ClearRequests();
    RunCase(id, wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic);
    EXPECT_EQ(Current().DocStatusID(), "3");
    EXPECT_EQ(Current().DocFStatusID(), "3");
    EXPECT_EQ(Current().APicStatusID(), "3");
    EXPECT_EQ(Current().DownloadStatusID(), "3");
    const std::string err = Current().ErrInfo();
    EXPECT_NE(err.find("The images inquiry failed: "), std::string::npos) << err;
    EXPECT_NE(err.find(row.cause), std::string::npos) << err;
    EXPECT_TRUE(RequestsTo("published-data/images/EP/1234567/A1/fullimage").empty());

    // The service answers again: the next run fetches every item.
    ServeEpCase();
    RunCase(id, wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic);
    EXPECT_EQ(Current().DocStatusID(), "1");
    EXPECT_EQ(Current().DocFStatusID(), "1");
    EXPECT_EQ(Current().APicStatusID(), "1");
    EXPECT_EQ(Current().DownloadStatusID(), "8");
  }
}

// A Chinese case whose second publication's inquiry fails makes no document
// of the first one alone, in any document mode.
TEST_P(OpsDocumentTest, AFailureOnOnePublicationFailsTheWholeInquiry) {
  ServeCnCase();
  site.On({.method = "POST",
           .path = std::string(adaptertest::kRest) + "published-data/publication/epodoc/images",
           .body = "CN100456789"},
          testsupport::Reply::WithStatus(403, "Forbidden", Answer("fault_quota.xml")));
  const std::string id = AddCase("CN1345678");
  RunCase(id, wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic | ddpFirst * kDownDocParamUnit);
  EXPECT_EQ(Current().DocStatusID(), "3");
  EXPECT_EQ(Current().DocFStatusID(), "3");
  EXPECT_EQ(Current().APicStatusID(), "3");
  EXPECT_FALSE(std::filesystem::exists(CaseFolder(id) + "/Doc.pdf"));
}

// A Chinese case asks for every publication of its record; the document
// mode keeps the latest or the first, or merges both with the later
// instance's bookmarks after the earlier one's pages.
TEST_P(OpsDocumentTest, ChinesePublicationsAndTheDocumentMode) {
  struct ModeRow {
    const char* name;
    int32_t mode;
    const char* pages;
    size_t pageRequests;
  };
  const ModeRow rows[] = {
      {"all and merge", 0, "           5", 5},
      {"latest", ddpLatest * kDownDocParamUnit, "           2", 2},
      {"first", ddpFirst * kDownDocParamUnit, "           3", 3},
  };
  for (const ModeRow& row : rows) {
    SCOPED_TRACE(row.name);
    ServeCnCase();
    const std::string id = AddCase("CN1345678");
    site.ClearRequests();
    RunCase(id, wtDownDoc | row.mode);
    EXPECT_EQ(RequestsTo("published-data/publication/epodoc/images").size(), 2u);
    EXPECT_EQ(Current().DocStatusID(), "1");
    const std::string doc = CaseFolder(id) + "/Doc.pdf";
    EXPECT_EQ(Pages(doc), row.pages);
    if (row.mode == 0) {
      EXPECT_TRUE(std::filesystem::exists(CaseFolder(id) + "/Pages/100002.pdf"));
      const std::string outline = Outline(doc);
      EXPECT_NE(outline.find("\"title\": \"1CLAIMS\""), std::string::npos) << outline;
      // Start page 4 of a two-page instance lies beyond the document.
      EXPECT_EQ(outline.find("1DRAWINGS"), std::string::npos) << outline;
    }
  }
}

// The second publication's first page is kept unjudged (too large for its
// check under the memory bound): the document fails, and the front page is
// not made of the first publication's page alone, nor claimed, so a later
// run can still make it whole.
TEST_P(OpsDocumentTest, NoFrontPageWithoutEveryFirstPage) {
  ServeCnCase();
  const std::string id = AddCase("CN1345678");
  const std::string held = CaseFolder(id) + "/Pages/100001.pdf";
  std::filesystem::create_directories(CaseFolder(id) + "/Pages");
  {
    std::ofstream file(held, std::ios::binary);
    file << "%PDF-1.4\n" << std::string(33u << 20, ' ');
  }
  const auto bound = [&](const std::string& value) {
    Exec("UPDATE SystemConfig SET Value = '" + value + "' WHERE NameE = 'CheckMemoryBound'");
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  };
  bound("160");
  RunCase(id, wtDownDoc | wtDownDocFrontPage);
  bound("");
  EXPECT_EQ(Current().DocStatusID(), "3");
  EXPECT_EQ(Current().DocFStatusID(), "3");
  EXPECT_FALSE(std::filesystem::exists(CaseFolder(id) + "/DocFrontPage.pdf"));
  EXPECT_FALSE(std::filesystem::exists(CaseFolder(id) + "/Doc.pdf"));
  EXPECT_NE(Current().ErrInfo().find("The file could not be checked"), std::string::npos) << Current().ErrInfo();
  EXPECT_EQ(std::filesystem::file_size(held), 9 + (33u << 20));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, OpsDocumentTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
