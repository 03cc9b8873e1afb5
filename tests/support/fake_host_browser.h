#pragma once
// The host's embedded browser as the list walkers see it, for tests: it
// loads pages from the loopback fixture server (or shows a page given as
// text), records every navigation and click, follows a clicked link the way
// the host's browser did, can refuse its page (error 70, as a browser does
// for a page it no longer lets a script read), and can carry a grid of
// result rows with a next-page command.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/html/host_browser.h"

namespace testsupport {

// A grid of result rows: the first FixedRows() rows are headers; pages are
// shown in turn by GoNextPage.
class FakeHostGrid : public html::HostGrid {
 public:
  using Page = std::vector<std::vector<std::string>>;  // rows of cells, header row first
  explicit FakeHostGrid(std::vector<Page> pages) : pages_(std::move(pages)) {}
  int32_t ColIndex(std::string_view header) override;
  int32_t Rows() override;
  int32_t FixedRows() override { return 1; }
  std::string TextMatrix(int32_t row, int32_t column) override;
  // Shows the next page; False on the last.
  bool NextPage();
  int32_t PageIndex() const { return page_; }

 private:
  const Page& Current() const { return pages_.at(static_cast<size_t>(page_)); }
  std::vector<Page> pages_;
  int32_t page_ = 0;
};

class FakeHostBrowser : public html::HostBrowser {
 public:
  // Error 70 once the page was read more often than AllowReads allows.
  html::Document Document() override;
  std::string LocationURL() override { return url_; }
  // Fetches the page (GET) and shows it; a failed fetch shows an empty page.
  void Navigate(const std::string& url) override;
  bool Busy() override { return false; }
  int32_t ReadyState() override { return html::kReadyStateComplete; }
  html::HostGrid* Grid() override { return grid_; }
  void GoNextPage() override;

  // Shows a page given as text, as if loaded from url.
  void Show(const std::string& html, const std::string& url);
  // Shows a page in a frame of the page shown, reached through the named
  // frames in turn ({"main", "right"}), as if loaded from url.
  void ShowInFrame(const std::vector<std::string>& frames, const std::string& html, const std::string& url);
  // The page may be read n more times; after that every read raises 70.
  void AllowReads(int64_t n) { readsLeft_ = n; }
  void SetGrid(FakeHostGrid* grid) { grid_ = grid; }

  // Every address navigated to, clicks included, in order.
  const std::vector<std::string>& Navigations() const { return navigations_; }
  // The outer HTML of every element clicked, in order.
  const std::vector<std::string>& Clicks() const { return clicks_; }
  int32_t NextPageCommands() const { return nextPageCommands_; }

 private:
  // What a click on an element of a page shown here does.
  void HandleClicks(html::Document& document);

  html::Document document_;
  std::string url_;
  std::vector<std::string> navigations_;
  std::vector<std::string> clicks_;
  int64_t readsLeft_ = std::numeric_limits<int64_t>::max();
  FakeHostGrid* grid_ = nullptr;
  int32_t nextPageCommands_ = 0;
};

}  // namespace testsupport
