#pragma once
// The one loop over a document's pages that a site's page count drives:
// progress per page, a page file fresh in the cache taken again, else
// fetched, every kept file checked to open, and the merge list filled.
// One bound holds for every count: the setting DocPageBound.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/dictionary.h"

namespace brivo::adapters {

// The pages a case's document may have: the setting DocPageBound, 5000
// when unset or not a positive number.
int32_t DocPageBound();

// Reads a page count a site's page gives. Not a whole number (blanks around
// it allowed), or above the bound: a page-format error of the item, logged
// as such, and none.
std::optional<int32_t> ReadPageCount(std::string_view text, int32_t lngCurWork, std::string_view className);

// One page of a document: where its file goes, its bookmark title, and how
// it is fetched into that file (True when the fetch says it came).
struct DocPage {
  std::string file;
  std::string title;
  std::function<bool(const std::string& file)> fetch;
};

// The loop of one DownDoc run. Called for the front page (any bit but
// wtDownDoc) it takes only the first page of each document.
class PageLoop {
 public:
  enum class End {
    kAll,       // every page asked for is in the merge list
    kFailed,    // a page still failed after the retries; the rest were not fetched
    kStopped,   // the host answered pause or stop to the progress report
    kRefused,   // the count was above the bound
  };

  PageLoop(int32_t lngCurWork, std::string_view className);

  // Pages 1..count of the next document; page(n) describes page n. Its
  // first page, once in hand, also goes to FirstPages().
  End Run(int32_t count, const std::function<DocPage(int32_t page)>& page);

  // The files in hand, in page order (file -> title).
  com::Dictionary& Files() { return *files_; }
  const com::DictionaryRef& FilesRef() const { return files_; }
  // The first page file of each document run (file -> title).
  const com::DictionaryRef& FirstPages() const { return firstPages_; }
  // Pages of every document counted so far.
  int32_t Total() const { return total_; }
  int32_t Documents() const { return documents_; }
  // Every page counted is in hand: what a merge of the whole needs.
  bool Whole() const { return static_cast<int32_t>(files_->Count()) == total_; }
  bool FrontPageOnly() const { return frontPageOnly_; }

 private:
  int32_t bit_;
  std::string className_;
  bool frontPageOnly_;
  com::DictionaryRef files_;
  com::DictionaryRef firstPages_;
  int32_t total_ = 0;
  int32_t documents_ = 0;
};

// Whether a page file is there and opens, by the claim step's rule; one
// that is there but does not open is deleted, so nothing merges it later.
bool PageFileWhole(const std::string& file);

// A page file fresh in the cache and whole, or fetched by fetch and whole:
// a fetched file that does not open is a failed download, fetched again as
// the engine retries a failed request; the one still damaged goes, as does
// a damaged one in the cache whose fetch failed.
bool FetchPageFile(int32_t lngCurWork, const std::string& file, const std::function<bool(const std::string&)>& fetch);

}  // namespace brivo::adapters
