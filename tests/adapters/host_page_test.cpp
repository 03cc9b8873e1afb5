// The host's browser as walkers read it through WebBrowserMain: the page and
// its address, the click, error 70 once the page is refused, and the grid
// with its next-page command for sites the host lists itself.

#include <gtest/gtest.h>

#include <memory>

#include "adapters/frame/host_page.h"
#include "platform/apartment/scoped_apartment.h"
#include "tests/support/fake_host_browser.h"

namespace {

using brivo::adapters::HostPage;

class HostPageTest : public ::testing::Test {
 protected:
  apt::ScopedApartment apartment;
  std::shared_ptr<testsupport::FakeHostBrowser> browser = std::make_shared<testsupport::FakeHostBrowser>();
  std::shared_ptr<brivo::WebBrowserMain> main = std::make_shared<brivo::WebBrowserMain>(browser);
  HostPage page{apt::Proxy::Of(main)};
};

TEST_F(HostPageTest, ReadsClicksAndIsRefused) {
  browser->Show("<html><body><p id=\"t\">Text</p><a id=\"a\">A</a></body></html>", "http://127.0.0.1/list");
  EXPECT_EQ(page.LocationURL(), "http://127.0.0.1/list");
  EXPECT_EQ(page.Read([](const html::Document& d) { return d.GetElementById("t")->InnerText(); }), "Text");
  const auto link = page.Read([](const html::Document& d) { return d.GetElementById("a"); });
  ASSERT_TRUE(link);
  page.Click(*link);
  EXPECT_EQ(browser->Clicks().size(), 1u);

  browser->AllowReads(0);
  try {
    page.Read([](const html::Document&) { return 0; });
    ADD_FAILURE() << "a refused page was read";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Number(), com::kErrPermissionDenied);
  }
  EXPECT_THROW(HostPage(apt::Proxy()).LocationURL(), com::ComError);  // no browser: 91
}

TEST_F(HostPageTest, GridAndItsNextPage) {
  EXPECT_THROW(page.ReadGrid([](html::HostGrid&) { return 0; }), com::ComError);
  testsupport::FakeHostGrid grid({{{"Name", "AppNO", "PubNO"}, {"Widget", "EP1", "EP2"}},
                                  {{"Name", "AppNO", "PubNO"}, {"Gadget", "EP3", "EP4"}, {"Tool", "EP5", "EP6"}}});
  browser->SetGrid(&grid);
  const auto firstRow = [](html::HostGrid& g) { return g.TextMatrix(g.FixedRows(), g.ColIndex("AppNO")); };
  EXPECT_EQ(page.ReadGrid(firstRow), "EP1");
  page.GoNextPage();
  EXPECT_EQ(page.ReadGrid([](html::HostGrid& g) { return g.Rows(); }), 3);
  EXPECT_EQ(page.ReadGrid(firstRow), "EP3");
  EXPECT_EQ(browser->NextPageCommands(), 1);
}

}  // namespace
