// brivo list in-process on a base directory made as brivo init makes it:
// a saved result page of the US granted-patent database walked over its
// three pages with --auto-next, the cases stored under the query and handed
// to the download; a site whose adapter has no walker yet; a missing page.
// The case addresses point at the loopback server, so no download leaves
// the machine.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "adapters/frame/register_adapters.h"
#include "host/base_directory.h"
#include "host/commands.h"
#include "platform/db/connection.h"
#include "tests/adapters/base_database.h"
#include "tests/db/scratch_database.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class BrivoListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brivo::host::InitBaseDirectory(base);
    Exec("UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = 'USPatFTServer'");
  }
  void Exec(const std::string& sql) const { adaptertest::BaseExec(base, sql); }
  std::string Count(const std::string& sql) const { return adaptertest::BaseValue(base, sql); }
  Outcome List(const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"list", "--base", base, "--site", "30", "--query", "Widgets", "--items", "basic"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    const int code = brivo::host::RunBrivo(args, out, err);
    return {code, out.str(), err.str()};
  }

  testsupport::TempDir work;
  std::string base = work / "base";
  testsupport::FixtureServer server;
  testsupport::FastClock fast;
  testsupport::ScopedClock scoped{fast};
};

// The saved first page is read as the page at --page-url; its next-page
// links lead to the pages the site serves there.
TEST_F(BrivoListTest, WalksThreePagesAndDownloadsTheirCases) {
  for (const char* page : {"results_2.html", "results_3.html"})
    server.On({.method = "GET", .path = std::string("/") + page},
              testsupport::Reply::Ok(testsupport::ReadFileBytes(testsupport::FixturePath(std::string("sites/us_patft/") + page))));
  const Outcome o = List({"--page", testsupport::FixturePath("sites/us_patft/results_1.html"), "--page-url",
                          server.Url("/results_1.html"), "--auto-next"});
  EXPECT_NE(o.out.find("Page 1: " + server.Url("/results_1.html") + " (saved page "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Page 3: " + server.Url("/results_3.html")), std::string::npos) << o.out << o.err;
  EXPECT_EQ(o.out.find("Page 4:"), std::string::npos);
  EXPECT_NE(o.out.find("Cases collected: 7"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Summary:"), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CaseInfo WHERE SiteID = '30' AND DownloadStatusID <> '0'"), "7");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Query_CaseInfo l JOIN Query q ON q.ID = l.QueryID WHERE q.Name = 'Widgets'"),
            "7");
  EXPECT_EQ(Count("SELECT URL FROM CaseInfo WHERE IPNO = '7654321'").rfind(server.Url(""), 0), 0u);

  // Again without --auto-next: the same query, the first page only.
  const Outcome again = List({"--page", testsupport::FixturePath("sites/us_patft/results_1.html")});
  EXPECT_EQ(again.out.find("Page 2:"), std::string::npos) << again.out;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Query WHERE Name = 'Widgets'"), "1");

  // The whole walk again: nothing new, told for the pages walked, not as
  // if the first page listed them all.
  const Outcome walkedAgain = List({"--page", testsupport::FixturePath("sites/us_patft/results_1.html"), "--page-url",
                                    server.Url("/results_1.html"), "--auto-next"});
  EXPECT_EQ(walkedAgain.code, 0) << walkedAgain.out << walkedAgain.err;
  EXPECT_NE(walkedAgain.out.find("the pages walked from " + testsupport::FixturePath("sites/us_patft/results_1.html") +
                                 " (3 of them) list 7 cases that are stored already, none new: "),
            std::string::npos)
      << walkedAgain.out;
}

TEST_F(BrivoListTest, RefusesWhatItCannotWalk) {
  struct Row {
    std::vector<std::string> args;
    const char* message;
  };
  const Row rows[] = {
      {{"list", "--base", base, "--site", "11", "--query", "Q", "--page",
        testsupport::FixturePath("sites/us_patft/results_1.html")},
       "site 11's result lists are walked only in the desktop host: its walk reads the desktop host's result grid"},
      {{"list", "--base", base, "--site", "6", "--query", "Q", "--url", "http://127.0.0.1:1/"},
       "site 6's result lists are walked only in the desktop host: its result pages sit in frames"},
      {{"list", "--base", base, "--site", "60", "--query", "Q", "--url", "http://127.0.0.1:1/"},
       "only in the desktop host"},
      {{"list", "--base", base, "--site", "210", "--query", "Q", "--url", "http://127.0.0.1:1/"},
       "only in the desktop host"},
      {{"list", "--base", base, "--site", "4242", "--query", "Q", "--url", "http://127.0.0.1:1/"},
       "no such site: 4242"},
      {{"list", "--base", base, "--site", "30", "--query", "Q", "--url", "http://127.0.0.1:1/", "--page-url",
        "http://127.0.0.1:1/"},
       "option --page-url goes with --page FILE"},
      {{"list", "--base", base, "--site", "90", "--query", "Q", "--page",
        testsupport::FixturePath("sites/us_patft/results_1.html")},
       "site 90 has no adapter"},
      {{"list", "--base", base, "--site", "30", "--query", "Q", "--page", work / "missing.html"},
       "cannot read the page"},
      {{"list", "--base", base, "--site", "30", "--query", "Q"}, "--page FILE or --url URL"},
      {{"list", "--base", base, "--site", "30", "--query", "Q", "--page", work.path()},
       "cannot be read as HTML: it is a folder"},
      {{"list", "--base", base, "--site", "30", "--query", "Q", "--page",
        work.Write("shot.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16))},
       "cannot be read as HTML: it holds binary data, not text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    std::ostringstream out, err;
    EXPECT_NE(brivo::host::RunBrivo(row.args, out, err), 0);
    EXPECT_NE(err.str().find(row.message), std::string::npos) << err.str();
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Query WHERE Name = 'Q'"), "0");
}

// A page that lists no case is not taken for an empty result: the run
// says what the page likely is and fails. A saved page of another site's
// results, or one whose links were read against the wrong address, looks
// so to the walker.
// A result page as the site writes it (rows never closed, pseudo-tags
// between them) gives every row it announces; one whose rows were not all
// read says so at the page and ends with 1.
TEST_F(BrivoListTest, APageThatGivesFewerRowsThanItAnnouncesSaysSo) {
  const std::string whole = testsupport::ReadFileBytes(testsupport::FixturePath("sites/us_patft/results_pseudo_tags.html"));
  std::string cut = whole;
  const auto fourth = cut.find("<TR><TD valign=top>4</TD>");
  ASSERT_NE(fourth, std::string::npos);
  cut.replace(fourth, cut.find("</TABLE>", fourth) - fourth, "");
  server.On({.method = "GET", .path = "/whole.html"}, testsupport::Reply::Ok(whole));
  server.On({.method = "GET", .path = "/cut.html"}, testsupport::Reply::Ok(cut));

  const Outcome o = List({"--url", server.Url("/whole.html")});
  EXPECT_NE(o.out.find("Cases collected: 50"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("announces"), std::string::npos) << o.out;
  EXPECT_EQ(o.err.find("fewer rows"), std::string::npos) << o.err;

  Exec("DELETE FROM CaseInfo");
  const Outcome shortPage = List({"--url", server.Url("/cut.html")});
  EXPECT_EQ(shortPage.code, 1) << shortPage.out << shortPage.err;
  EXPECT_NE(shortPage.out.find("Page 1 announces 50 cases; only 3 rows of it were read"), std::string::npos)
      << shortPage.out;
  EXPECT_NE(shortPage.out.find("Cases collected: 3"), std::string::npos) << shortPage.out;
  EXPECT_NE(shortPage.err.find("brivo list: page 1 listed fewer rows than it announces"), std::string::npos)
      << shortPage.err;
}

TEST_F(BrivoListTest, APageThatGivesNoCaseSaysWhy) {
  const std::string foreign = testsupport::FixturePath("sites/google/results_1.html");
  const Outcome saved = List({"--page", foreign});
  EXPECT_EQ(saved.code, 1) << saved.out;
  EXPECT_NE(saved.out.find("Cases collected: 0"), std::string::npos) << saved.out;
  EXPECT_NE(saved.err.find("brivo list: the page " + foreign + " gave no case: it is not a result page of site 30, "
                           "or its links need the address it was saved from (--page-url) (its links were read as "
                           "those of http://patft.uspto.gov/)"),
            std::string::npos)
      << saved.err;

  server.On({.method = "GET", .path = "/nothing.html"}, testsupport::Reply::Ok("<html><body><p>No hits.</p></body></html>"));
  const Outcome fetched = List({"--url", server.Url("/nothing.html")});
  EXPECT_EQ(fetched.code, 1) << fetched.out;
  EXPECT_NE(fetched.err.find("the page " + server.Url("/nothing.html") + " gave no case: it is not a result page of "
                             "site 30\n"),
            std::string::npos)
      << fetched.err;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CaseInfo"), "0");
}

// A saved result page has lost its address: its links are read against the
// site's own address (Site.URL), so the stored cases point at the site, as
// those of a page fetched from it do. Every site that brivo list walks, with
// its saved first result page.
TEST_F(BrivoListTest, SavedPagesAreReadAgainstTheSitesAddress) {
  const struct {
    int site;
    const char* folder;
    // The walker stores the listed link, resolved, as the case's address
    // (others store a number, a search or a site-relative form they build).
    bool storesLinks;
  } sites[] = {
      {1, "sipo", false},        {2, "pss", false},         {5, "cnipr", false},      {7, "cprs", false},
      {10, "epo", true},         {20, "wipo", true},        {30, "us_patft", false},  {31, "us_appft", false},
      {40, "ca_cpd", true},      {50, "de_dpma", true},     {51, "de_depa", true},    {70, "kr_po", false},
      {80, "au_po", true},       {110, "in_po", true},      {240, "patentlens", false}, {250, "google", false},
      {251, "soopat", false},    {252, "innojoy", false},
  };
  const std::string address = server.Url("/");
  Exec("UPDATE Site SET URL = '" + address + "', PageURL = '" + address + "', LoginURL = '" + address + "'");
  for (const auto& s : sites) {
    SCOPED_TRACE(s.folder);
    const std::string site = std::to_string(s.site);
    std::ostringstream out, err;
    brivo::host::RunBrivo({"list", "--base", base, "--site", site, "--query", std::string("Q") + site, "--items",
                           "basic", "--page", testsupport::FixturePath(std::string("sites/") + s.folder + "/results_1.html")},
                          out, err);
    EXPECT_NE(out.str().find("Page 1: " + address + " (saved page "), std::string::npos) << out.str() << err.str();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CaseInfo WHERE SiteID = '" + site + "' AND URL LIKE 'file:%'"), "0");
    if (!s.storesLinks) continue;
    EXPECT_NE(Count("SELECT COUNT(*) FROM CaseInfo WHERE SiteID = '" + site + "'"), "0") << out.str();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CaseInfo WHERE SiteID = '" + site + "' AND URL NOT LIKE '" + address + "%'"),
              "0")
        << Count("SELECT URL FROM CaseInfo WHERE SiteID = '" + site + "'");
  }
}

// A second walk of a result page finds its cases stored by the first: it
// says so, with the download that fetches them, and leaves no empty query
// behind. It once said the page was no result page of the site and, for a
// saved page, blamed its --page-url.
TEST_F(BrivoListTest, ASecondWalkSaysThePagesCasesAreStoredAlready) {
  const std::string address = server.Url("/");
  Exec("UPDATE Site SET URL = '" + address + "', PageURL = '" + address + "', LoginURL = '" + address + "'");
  const struct {
    int site;
    const char* folder;
  } sites[] = {{30, "us_patft"}, {10, "epo"}};
  for (const auto& s : sites) {
    SCOPED_TRACE(s.folder);
    const std::string site = std::to_string(s.site);
    const std::string saved = testsupport::FixturePath(std::string("sites/") + s.folder + "/results_1.html");
    const std::string path = std::string("/") + s.folder + "/results_1.html";
    server.On({.method = "GET", .path = path}, testsupport::Reply::Ok(testsupport::ReadFileBytes(saved)));
    const auto walk = [&](const std::string& query, const std::vector<std::string>& page) {
      std::vector<std::string> args = {"list", "--base", base, "--site", site, "--query", query, "--items", "basic"};
      args.insert(args.end(), page.begin(), page.end());
      std::ostringstream out, err;
      const int code = brivo::host::RunBrivo(args, out, err);
      return Outcome{code, out.str(), err.str()};
    };
    const Outcome first = walk("First" + site, {"--page", saved});
    const std::string stored = Count("SELECT COUNT(*) FROM CaseInfo WHERE SiteID = '" + site + "'");
    ASSERT_NE(stored, "0") << first.out << first.err;

    const struct {
      std::vector<std::string> page;
      std::string named;
    } again[] = {{{"--page", saved}, saved}, {{"--url", server.Url(path)}, server.Url(path)}};
    for (const auto& a : again) {
      const Outcome o = walk("Again" + site, a.page);
      EXPECT_EQ(o.code, 0) << o.out << o.err;
      EXPECT_NE(o.out.find("the page " + a.named + " lists " + stored + " cases that are stored already, none new: "
                           "'brivo download {"),
                std::string::npos)
          << o.out;
      EXPECT_NE(o.out.find(" --base " + base + "' downloads them\n"), std::string::npos) << o.out;
      EXPECT_EQ(o.err.find("gave no case"), std::string::npos) << o.err;
      const std::string ids = Count("SELECT group_concat(ID, ' ') FROM CaseInfo WHERE SiteID = '" + site + "'");
      for (std::size_t at = 0; at < ids.size(); at += 39) {
        EXPECT_NE(o.out.find(ids.substr(at, 38)), std::string::npos) << o.out;
      }
      EXPECT_EQ(Count("SELECT COUNT(*) FROM Query WHERE Name = 'Again" + site + "'"), "0");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Query WHERE Name = 'First" + site + "'"), "1");
  }
}

}  // namespace

namespace {

// A next page that does not load (the site answers 404, or not at all
// within the site's time-out) stops the walk with a line naming the page
// and why, keeps what the pages before stored, and fails the command, so
// it never looks like a walk that ran out of pages. The count of a page's
// cases comes before the progress of their download.
TEST_F(BrivoListTest, ANextPageThatDoesNotLoadStopsTheWalkAndSaysSo) {
  auto gate = std::make_shared<testsupport::Gate>();
  const struct {
    const char* name;
    std::optional<testsupport::Reply> page2;  // none: no route, 404
    const char* reason;
  } rows[] = {
      {"404", std::nullopt, "it answered 404 Not Found"},
      {"no answer", testsupport::Reply::Ok("late").WaitFor(gate), "The operation timed out"},
  };
  // The site's own time-outs: a page that never comes is given up soon.
  Exec("UPDATE Site SET TimeoutSetting = '0,2000,2000,300' WHERE ID = 30");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Exec("DELETE FROM Query_CaseInfo");
    Exec("DELETE FROM CaseInfo");
    server.ClearRoutes();
    if (row.page2) server.On({.method = "GET", .path = "/results_2.html"}, *row.page2);
    const Outcome o = List({"--page", testsupport::FixturePath("sites/us_patft/results_1.html"), "--page-url",
                            server.Url("/results_1.html"), "--auto-next"});
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("Page 2 (" + server.Url("/results_2.html") + ") did not load: " + row.reason),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.err.find("brivo list: the walk stopped at page 2, which did not load; the cases of the pages before "
                         "it are stored"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.out.find("Cases collected: 3"), std::string::npos) << o.out;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Query_CaseInfo l JOIN Query q ON q.ID = l.QueryID WHERE q.Name = 'Widgets'"),
              "3");
    // The page's count, then the progress of its cases.
    const std::size_t counted = o.out.find("  3 cases to download");
    const std::size_t progress = o.out.find("}: ");
    ASSERT_NE(counted, std::string::npos) << o.out;
    EXPECT_LT(counted, progress) << o.out;
  }
  // The reason in the run's language, as a case's download gives it: a
  // next page, and a first page that cannot be fetched.
  Exec("DELETE FROM Query_CaseInfo");
  Exec("DELETE FROM CaseInfo");
  server.ClearRoutes();
  server.On({.method = "GET", .path = "/results_2.html"}, testsupport::Reply::Ok("late").WaitFor(gate));
  const Outcome next = List({"--page", testsupport::FixturePath("sites/us_patft/results_1.html"), "--page-url",
                             server.Url("/results_1.html"), "--auto-next", "--lang", "zh"});
  EXPECT_EQ(next.code, 1) << next.out << next.err;
  EXPECT_NE(next.out.find("第 2 页（" + server.Url("/results_2.html") + "）未能载入：操作超时"), std::string::npos)
      << next.out;
  const Outcome first = List({"--url", "http://127.0.0.1:1/results_1.html", "--lang", "zh"});
  EXPECT_EQ(first.code, 1) << first.out << first.err;
  EXPECT_NE(first.err.find("brivo list：无法与服务器建立连接"), std::string::npos) << first.err;
  gate->Open();
}

}  // namespace

namespace {

// A result page of the US granted-patent database with two hits of its
// own and a next-page link to next.
std::string ResultPage(int page, const std::string& next) {
  std::string text = testsupport::ReadFileBytes(testsupport::FixturePath("sites/us_patft/results_2.html"));
  const auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  const std::string two = (page < 10 ? "0" : "") + std::to_string(page);
  replace(">7,000,001<", ">7,3" + two + ",001<");
  replace(">6,999,999<", ">7,3" + two + ",002<");
  replace("\"results_3.html\"", "\"" + next + "\"");
  return text;
}

// A walk cut short is never taken for one that ran out of pages: at the
// page bound (which counts the pages read, the first one too), at a next
// page that leads back to one walked, and at a next page that is no result
// page (the site's "server busy" page answered 200), the walk stops with a
// line naming the page and why, keeps what the pages before stored, and
// fails the command, as a next page that does not load does.
TEST_F(BrivoListTest, AWalkCutShortSaysWhereAndWhy) {
  const struct {
    const char* name;
    const char* bound;
    // The pages served, /p1.html on; each links to the next one given.
    std::vector<std::pair<std::string, std::string>> pages;  // path, next link
    const char* pageLine;
    const char* errLine;
    const char* collected;
    const char* neverAsked;  // a path the walk must not fetch; none when empty
  } rows[] = {
      {"eight pages, bound 3",
       "3",
       {{"/p1.html", "p2.html"}, {"/p2.html", "p3.html"}, {"/p3.html", "p4.html"}, {"/p4.html", "p5.html"},
        {"/p5.html", "p6.html"}, {"/p6.html", "p7.html"}, {"/p7.html", "p8.html"}, {"/p8.html", "p1.html"}},
       "Page 3 has a next page, not walked: the page bound is 3 pages (setting ListPageBound)\n",
       "brivo list: the walk stopped at the page bound after page 3 (setting ListPageBound is 3) with pages left "
       "unwalked; the cases of the pages walked are stored, and 'brivo setting set ListPageBound N' with a larger N "
       "walks further\n",
       "Cases collected: 6\n",
       "/p4.html"},
      {"a next page back to the first", "1000", {{"/p1.html", "p2.html"}, {"/p2.html", "p1.html"}},
       "Page 3 (@/p1.html) is page 1 again: its next-page link leads back\n",
       "brivo list: the walk stopped at page 3, which is page 1 again; the cases of the pages before it are stored\n",
       "Cases collected: 4\n", ""},
      {"a busy page as the second", "1000", {{"/p1.html", "p2.html"}, {"/p2.html", "busy"}},
       "Page 2 (@/p2.html) gave no case: it is not a result page of site 30\n",
       "brivo list: the walk stopped at page 2, which is not a result page of site 30; the cases of the pages "
       "before it are stored\n",
       "Cases collected: 2\n", ""},
  };
  const auto filled = [&](std::string text) {
    if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, server.Url(""));
    return text;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Exec("DELETE FROM Query_CaseInfo");
    Exec("DELETE FROM CaseInfo");
    Exec(std::string("UPDATE SystemConfig SET Value = '") + row.bound + "' WHERE NameE = 'ListPageBound'");
    server.ClearRoutes();
    server.ClearRequests();
    int page = 0;
    for (const auto& [path, next] : row.pages) {
      ++page;
      const std::string body = next == "busy"
                                   ? testsupport::ReadFileBytes(testsupport::FixturePath("sites/us_patft/busy.html"))
                                   : ResultPage(page, next);
      server.On({.method = "GET", .path = path}, testsupport::Reply::Ok(body));
    }
    const Outcome o = List({"--url", server.Url("/p1.html"), "--auto-next"});
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    EXPECT_NE(o.out.find(filled(row.pageLine)), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(row.errLine), std::string::npos) << o.err;
    EXPECT_NE(o.out.find(row.collected), std::string::npos) << o.out;
    if (*row.neverAsked) {
      for (const auto& request : server.Requests()) EXPECT_NE(request.path, row.neverAsked);
    }
    // A page that is no result page has no cases to count.
    EXPECT_EQ(o.out.find("  0 cases to download\n" + filled(row.pageLine)), std::string::npos) << o.out;
  }
  // Walked again, the first page's cases are stored already: the busy
  // second page ends a walk that collected none, and no empty summary
  // follows it.
  {
    const Outcome again = List({"--url", server.Url("/p1.html"), "--auto-next"});
    EXPECT_EQ(again.code, 1) << again.out << again.err;
    const std::string busyLine = filled("Page 2 (@/p2.html) gave no case: it is not a result page of site 30\n");
    EXPECT_NE(again.out.find("Page 2: " + server.Url("/p2.html") + "\n" + busyLine), std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("Cases collected: 0\n"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("Summary:"), std::string::npos) << again.out;
  }
  // In Chinese too.
  Exec("DELETE FROM Query_CaseInfo");
  Exec("DELETE FROM CaseInfo");
  const Outcome zh = List({"--url", server.Url("/p1.html"), "--auto-next", "--lang", "zh"});
  EXPECT_EQ(zh.code, 1);
  EXPECT_NE(zh.err.find("遍历停在第 2 页，该页不是网站 30 的结果页"), std::string::npos) << zh.err;
}

}  // namespace
