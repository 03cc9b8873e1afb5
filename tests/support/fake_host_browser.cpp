/*
 * Stands in for the host's embedded browser. Navigate fetches a page over HTTP and passes it to
 * Show, which parses it and hooks up its clicks; a click on a link leads back to Navigate. The
 * grid is separate, and GoNextPage turns its page without touching the document. Click handlers
 * keep a pointer to the browser, so it must stay in place while its pages can be clicked.
 */
#include "tests/support/fake_host_browser.h"

#include "platform/com/error.h"
#include "platform/http/request.h"

namespace testsupport {

int32_t FakeHostGrid::ColIndex(std::string_view header) {
  const auto& head = Current().at(0);
  for (size_t i = 0; i < head.size(); ++i)
    if (head[i] == header) return static_cast<int32_t>(i);
  return -1;
}

int32_t FakeHostGrid::Rows() { return static_cast<int32_t>(Current().size()); }

std::string FakeHostGrid::TextMatrix(int32_t row, int32_t column) {
  return Current().at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
}

// With two pages the first call moves page_ from 0 to 1; the next returns false and leaves it at
// 1.
bool FakeHostGrid::NextPage() {
  if (page_ + 1 >= static_cast<int32_t>(pages_.size())) return false;
  ++page_;
  return true;
}

html::Document FakeHostBrowser::Document() {
  if (readsLeft_ <= 0) com::Raise(com::kErrPermissionDenied, "FakeHostBrowser");
  --readsLeft_;
  return document_;
}

void FakeHostBrowser::Navigate(const std::string& url) {
  // Recorded before the fetch, so failed loads are listed too.
  navigations_.push_back(url);
  std::string page;
  try {
    http::Request request;
    request.Open("GET", url);
    request.Send();
    if (request.Status() == 200) page = request.ResponseText();
  } catch (const com::ComError&) {
    // The host's browser shows an empty page when a load fails.
  }
  Show(page, url);
}

void FakeHostBrowser::GoNextPage() {
  ++nextPageCommands_;
  if (grid_) grid_->NextPage();
}

void FakeHostBrowser::Show(const std::string& html, const std::string& url) {
  document_ = html::Document();
  document_.Write(html, url);
  url_ = url;
  HandleClicks(document_);
}

void FakeHostBrowser::ShowInFrame(const std::vector<std::string>& frames, const std::string& html,
                                  const std::string& url) {
  html::Document parent = document_;
  // Stops before the last name: for {"main", "right"} parent becomes the document of "main", and
  // "right" is the frame filled below. The list must not be empty.
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    const auto frame = parent.Frames().Item(std::string_view(frames[i]));
    if (!frame) com::Raise(com::kErrObjectNotSet, frames[i]);
    parent = frame->Document();
  }
  const auto frame = parent.Frames().Item(std::string_view(frames.back()));
  if (!frame) com::Raise(com::kErrObjectNotSet, frames.back());
  html::Document page;
  page.Write(html, url);
  HandleClicks(page);
  parent.AttachFrameDocument(frame->FrameElement(), page);
}

void FakeHostBrowser::HandleClicks(html::Document& document) {
  document.SetClickHandler([this](const html::Node& element) {
    clicks_.push_back(element.OuterHTML());
    // A click on an image inside a link follows the link.
    for (std::optional<html::Node> e = element; e; e = e->ParentElement()) {
      const std::string target = e->Href();
      if (!target.empty()) {
        Navigate(target);
        // Only the innermost link is followed.
        break;
      }
    }
  });
}

}  // namespace testsupport
