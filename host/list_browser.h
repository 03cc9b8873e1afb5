#pragma once
// The embedded browser of brivo list: it shows a result page loaded from a
// saved file or fetched over HTTP, and follows a clicked link (or the link
// around a clicked image) by loading its page the same way, as the host's
// browser did. Scripts are not run.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/runtime/timeout_setting.h"
#include "platform/html/host_browser.h"

namespace brivo::host {

// A page that did not load: its address and why.
struct PageFailure {
  std::string url;
  std::string reason;
};

class PageBrowser : public html::HostBrowser {
 public:
  explicit PageBrowser(std::string proxy = {}) : proxy_(std::move(proxy)) {}
  // The time-outs of the fetches: the site's (default: the request's own).
  void SetTimeouts(const SiteTimeouts& timeouts) { timeouts_ = timeouts; }

  html::Document Document() override { return document_; }
  std::string LocationURL() override { return url_; }
  // A "file://" address or a local path reads the file; "http://" and
  // "https://" fetch it (GET). A page that cannot be loaded raises.
  void Navigate(const std::string& url) override;
  // A saved page shown at the address it was saved from: a saved file has
  // lost its address, and its links resolve against this one.
  void ShowSaved(const std::string& path, const std::string& address);
  bool Busy() override { return false; }
  int32_t ReadyState() override { return html::kReadyStateComplete; }

  // Pages shown so far, the first one included.
  int32_t Loads() const { return loads_; }
  // The last page that did not load since the last call: a click's failure
  // reaches the adapter, which only logs it.
  std::optional<PageFailure> TakeFailure() { return std::exchange(failure_, std::nullopt); }

  // The "file://" address of a local path.
  static std::string FileUrl(const std::string& path);

 private:
  void Show(const std::string& text, const std::string& url);
  void Load(const std::string& url);

  std::string proxy_;
  std::optional<SiteTimeouts> timeouts_;
  std::optional<PageFailure> failure_;
  html::Document document_;
  std::string url_;
  int32_t loads_ = 0;
};

}  // namespace brivo::host
