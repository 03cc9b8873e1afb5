#include "engine/browser/web_browser_main.h"

#include "platform/com/error.h"
#include "platform/text/utf16.h"

namespace brivo {

WebBrowserMain::WebBrowserMain(std::shared_ptr<html::HostBrowser> browser) : browser_(std::move(browser)) {
  if (!browser_) com::Raise(com::kErrObjectNotSet, "WebBrowserMain");
}

com::Variant WebBrowserMain::GetProperty(std::string_view name) {
  if (text::EqualsIgnoreCase(name, "LocationURL")) return com::Variant(browser_->LocationURL());
  return com::Object::GetProperty(name);
}

std::vector<com::MemberInfo> WebBrowserMain::Members() const {
  return {{"document", com::kInvokePropertyGet},
          {"LocationURL", com::kInvokePropertyGet},
          {"Grid", com::kInvokePropertyGet},
          {"GoNextPage", com::kInvokeFunction}};
}

}  // namespace brivo
