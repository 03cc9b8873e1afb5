#pragma once
// The front-page items the frames share, each run inside the work-item frame
// of DownDocFrontPage: the front page merged from the first pages the
// class's DownDoc keeps, copied from the first page file, or none offered.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/com/dictionary.h"

namespace brivo::adapters {

// The case's front-page file.
std::string FrontPageFile();

// The one rule for the first pages a DownDoc run leaves for the front page
// (kept): set when the run ends, however it ends, to the first pages in
// hand only when there is one for every document of the case, else to
// none. So no front page is made of some documents alone: where the
// document's run missed one, the front page's own run fetches them (or
// fails). documents stays 0 until the run knows them all.
class FirstPagesHandOver {
 public:
  explicit FirstPagesHandOver(com::DictionaryRef& kept) : kept_(kept) {}
  ~FirstPagesHandOver();
  FirstPagesHandOver(const FirstPagesHandOver&) = delete;
  FirstPagesHandOver& operator=(const FirstPagesHandOver&) = delete;

  com::DictionaryRef firstPages;  // file -> bookmark title
  std::size_t documents = 0;

 private:
  com::DictionaryRef& kept_;
};

// A fresh front page in the cache marks the bit done. Otherwise the first
// pages DownDoc leaves in kept make the front page, claimed ("1" and the
// bit done) only when it opens; an empty list is a failure, since only the
// site's own page says there is none (DownDoc marks that itself). reuseKept: a list an earlier DownDoc of
// the case left is used without fetching again; else kept is dropped and
// downDoc(lngCurWork) always runs. No list, or a front page that could not
// be made, leaves the bit undone. make builds the file from a list that is
// not empty and says whether it did; unset, the first pages are merged.
using FrontPageMaker = std::function<bool(const com::Dictionary& firstPages, const std::string& frontPage)>;
void FrontPageFromFirstPages(int32_t lngCurWork, com::DictionaryRef& kept, bool reuseKept,
                             const std::function<void(int32_t)>& downDoc, const FrontPageMaker& make = {});

// The front page merged from the first page file of each document
// (file -> title): downDoc(lngCurWork) fetches them unless every one is
// fresh in the cache and opens; merged only when every one then opens (one
// that does not goes). Otherwise the bit stays undone.
void FrontPageFromPageFiles(int32_t lngCurWork, const com::Dictionary& firstPages,
                            const std::function<void(int32_t)>& downDoc);

// The first page file ("000001.pdf" of the pages folder), fetched by
// downDoc(lngCurWork) unless fresh and whole in the cache, copied as the
// front page when it opens.
void FrontPageFromFirstPageFile(int32_t lngCurWork, const std::function<void(int32_t)>& downDoc);

// The front page made of the first page image (a design's first view),
// fetched by downDoc(lngCurWork) unless fresh in the cache; claimed only
// when the made file opens.
void FrontPageFromFirstImage(int32_t lngCurWork, const std::string& firstImage,
                             const std::function<void(int32_t)>& downDoc);

// The site has no front page: "2" and the bit done.
void NoFrontPage(int32_t lngCurWork);

}  // namespace brivo::adapters
