#pragma once
// The page the host's browser shows, as a walker on the adapter thread reads
// it: every read and the click are calls into the host's thread, where the
// document lives (WebBrowserMain). Nodes a read hands back are handles
// only: use them inside a later Read or Click, never directly.

#include <optional>
#include <string>
#include <utility>

#include "engine/browser/web_browser_main.h"
#include "platform/apartment/proxy.h"
#include "platform/com/error.h"
#include "platform/html/document.h"

namespace brivo::adapters {

class HostPage {
 public:
  // The browser handed over with BeginWork (g_WebBrowserMain).
  explicit HostPage(apt::Proxy browser) : browser_(std::move(browser)) {}

  // f(document) on the browser's thread; error 91 without a browser, error
  // 70 when the page can no longer be read.
  template <class F>
  auto Read(F&& f) const {
    return browser_.Call<WebBrowserMain>([&](WebBrowserMain& b) {
      const html::Document document = b.Browser().Document();
      return f(document);
    });
  }
  std::string LocationURL() const;
  // The page's whole markup; none when the page can no longer be read.
  std::optional<std::string> Markup() const;
  // Clicks the element on the browser's thread; the host's browser follows it.
  void Click(const html::Node& element) const;

  // f(grid) on the browser's thread, for sites the host lists in its grid;
  // error 91 when the host has none.
  template <class F>
  auto ReadGrid(F&& f) const {
    return browser_.Call<WebBrowserMain>([&](WebBrowserMain& b) {
      html::HostGrid* grid = b.Browser().Grid();
      if (!grid) com::Raise(com::kErrObjectNotSet, "Grid");
      return f(*grid);
    });
  }
  // The host's next-page command of its grid.
  void GoNextPage() const;

 private:
  apt::Proxy browser_;
};

}  // namespace brivo::adapters
