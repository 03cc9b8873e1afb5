#include "adapters/frame/host_page.h"

namespace brivo::adapters {

std::string HostPage::LocationURL() const {
  return browser_.Call<WebBrowserMain>([](WebBrowserMain& b) { return b.Browser().LocationURL(); });
}

void HostPage::Click(const html::Node& element) const {
  browser_.Call<WebBrowserMain>([&](WebBrowserMain&) { element.Click(); });
}

void HostPage::GoNextPage() const {
  browser_.Call<WebBrowserMain>([](WebBrowserMain& b) { b.Browser().GoNextPage(); });
}

}  // namespace brivo::adapters
