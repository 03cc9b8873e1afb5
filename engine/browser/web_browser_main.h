#pragma once
// WebBrowserMain: the host's embedded browser as the engine hands it to an
// adapter thread in list mode. The object lives on the host's thread (an
// apartment), and adapters reach it only through a proxy, so every document
// read, every click and the grid's next-page command run on the thread that
// owns the page.

#include <memory>
#include <string>
#include <string_view>

#include "platform/com/object.h"
#include "platform/html/host_browser.h"

namespace brivo {

class WebBrowserMain : public com::Object {
 public:
  // Error 91 for a null browser.
  explicit WebBrowserMain(std::shared_ptr<html::HostBrowser> browser);
  std::string TypeName() const override { return "WebBrowserMain"; }

  html::HostBrowser& Browser() const { return *browser_; }

  // "LocationURL" by name, as the walkers read it.
  com::Variant GetProperty(std::string_view name) override;
  std::vector<com::MemberInfo> Members() const override;

 private:
  std::shared_ptr<html::HostBrowser> browser_;
};

}  // namespace brivo
