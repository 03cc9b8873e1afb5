/*
 * Runs each browser access on the browser's own thread through the proxy and hands the result back
 * to the caller.
 */
#include "adapters/frame/host_page.h"
#include "adapters/frame/pages.h"

namespace brivo::adapters {

std::string HostPage::LocationURL() const {
  return browser_.Call<WebBrowserMain>([](WebBrowserMain& b) { return b.Browser().LocationURL(); });
}

std::optional<std::string> HostPage::Markup() const {
  try {
    // A missing browser (error 91) also ends as no markup; exceptions other than ComError pass
    // through.
    return Read([](const html::Document& d) { return PageHtml(d); });
  } catch (const com::ComError&) {
    return std::nullopt;
  }
}

void HostPage::Click(const html::Node& element) const {
  browser_.Call<WebBrowserMain>([&](WebBrowserMain&) { element.Click(); });
}

void HostPage::GoNextPage() const {
  browser_.Call<WebBrowserMain>([](WebBrowserMain& b) { b.Browser().GoNextPage(); });
}

}  // namespace brivo::adapters
