#pragma once
// The site adapters' case-page readers, one row per site: each reads a page
// the way the site's DownBasicInf does (the page loaded on the calling
// thread's adapter state, its fields read into a case). Shared by the
// adapters benchmark and the site-page fuzz target.

#include <functional>
#include <string>
#include <vector>

namespace benchsupport {

struct SiteRow {
  const char* group;      // "Europe and international", "Chinese office", ...
  const char* className;  // "clsEPOServer"
  const char* fixture;    // the case page under tests/fixtures/sites/
  // The site's DownBasicInf parse of a page (on the calling thread's adapter state).
  std::function<void(const std::string& page)> parse;
  // The page is an XML answer: the peer is libxml2's XML parser.
  bool xml = false;
};

// The sites whose DownBasicInf is built.
const std::vector<SiteRow>& Sites();

}  // namespace benchsupport
