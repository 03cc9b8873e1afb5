// The front-page items the frames share, played as site rows on real case
// folders: copied from a fresh first page file (Canadian database), failed
// once when the class's DownDoc left nothing, and none offered (Indian
// office); a member the site does not offer marks its bit done.

#include <gtest/gtest.h>

#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using adaptertest::DownMemberRow;

class FrontPageTest : public adaptertest::SiteWorld {};

TEST_P(FrontPageTest, SharedFrontPageForms) {
  const struct {
    const char* className;
    DownMemberRow row;
  } rows[] = {
      {"clsCA_CPDServer",
       {"fresh first page copied", wtDownDocFrontPage, 0, {}, {{"Pages/000001.pdf", "ca_cpd/section_claims.pdf"}}, "",
        {{"DocFStatusID", "1"}}, {"DocFrontPage.pdf"}, true, ""}},
      // A first page that does not open is never copied and claimed.
      {"clsCA_CPDServer",
       {"first page that is no PDF", wtDownDocFrontPage, 0, {}, {{"Pages/000001.pdf", "ca_cpd/000001.pdf"}}, "",
        {{"DocFStatusID", "3"}}, {}, false, "[Err_Download]"}},
      {"clsCA_CPDServer",
       {"no first page: the document is not there", wtDownDocFrontPage, 0, {}, {}, "",
        {{"DocFStatusID", "3"}}, {}, false, "[Err_Download]"}},
      {"clsUS_APPFTServer",
       {"no first pages kept: no case page to read", wtDownDocFrontPage, 0, {}, {}, "", {{"DocFStatusID", "3"}}, {},
        false, "[WN_DownDocFrontPage]:[Err_Download]"}},
      {"clsHK_POServer",
       {"fresh front page in the cache", wtDownDocFrontPage, 0, {}, {{"DocFrontPage.pdf", "ca_cpd/section_claims.pdf"}},
        "", {{"DocFStatusID", ""}}, {"DocFrontPage.pdf"}, true, ""}},
      // A front page on disk that the checker refuses is no cached one.
      {"clsHK_POServer",
       {"front page in the cache that is no PDF", wtDownDocFrontPage, 0, {}, {{"DocFrontPage.pdf", "ca_cpd/000001.pdf"}},
        "", {{"DocFStatusID", "3"}}, {}, false, "[WN_DownDocFrontPage]:[Err_Download]"}},
      {"clsIN_POServer",
       {"none offered", wtDownDocFrontPage, 0, {}, {}, "", {{"DocFStatusID", "2"}}, {}, true, ""}},
      {"clsSIPOServer",
       {"family not offered", wtDownFamily, 0, {}, {}, "", {{"Family", ""}}, {}, true, ""}},
  };
  for (const auto& r : rows) Play(r.className, r.row);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FrontPageTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
