#pragma once
// The German sites' PDF page viewer: a frameset whose frame 0 navigates the
// document (page count, drawing link) and whose frame 1 shows one page as a
// PDF named "_<page>.pdf?" in its address. Pages are fetched one by one into
// the case's pages folder, reused from there while fresh, and merged with
// a bookmark each.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/html/document.h"

namespace brivo::adapters::de {

// The register's DownDoc: every published document (first pages only when
// called for the front page).
void RegisterDownDoc(int32_t lngCurWork, bool& result);
// The register's front page from the first page of every document; downDoc
// is the class's own DownDoc.
void RegisterDownDocFrontPage(int32_t lngCurWork, const std::function<void(int32_t)>& downDoc);
// The register's picture: the drawing page of its first document.
void RegisterDownAbstractPic(int32_t lngCurWork);
// The document search's DownDoc: the case's one document.
void SearchDownDoc(int32_t lngCurWork, bool& result);

// The sources of a viewer page's two frames, as written; error 91 for a
// page with fewer than two frames.
struct ViewerFrames {
  std::string navigation;  // frame 0
  std::string display;     // frame 1, one page as a PDF
};
ViewerFrames ReadViewerFrames(const html::Document& viewer);

// A link's "href" attribute, trimmed.
std::string LinkTarget(const html::Node& link);
// The last link of the page that passes the test.
std::optional<html::Node> LastLinkWhere(const html::Document& page, const std::function<bool(const html::Node&)>& test);

// No picture offered: "2" and the bit done.
void NoPicture(int32_t lngCurWork);

// The drawing page (page of the viewer) rendered at 200 dpi into the
// abstract picture: fetched from url into the pages folder unless fresh
// there; "1" and the bit done when rendered.
void RenderDrawingPage(int32_t lngCurWork, int32_t page, const std::string& url);

}  // namespace brivo::adapters::de
