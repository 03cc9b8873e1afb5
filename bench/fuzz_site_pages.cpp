// libFuzzer target: the input is a page a site sent, read by every site
// adapter's case-page reader in turn. A reader may refuse a page by raising
// its error (the work-item trap takes it); a crash, a sanitizer report or a
// hang is a finding. Seeded with the sites' fixture pages
// (fuzz_site_pages.seeds, used by run_fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "bench/site_page_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  for (const benchsupport::SiteRow& row : benchsupport::Sites()) {
    try {
      row.parse(page);
    } catch (const std::exception&) {
      // Refused as the member's trap refuses it.
    }
  }
  return 0;
}
