#pragma once
// The CNIPR documents: the application and grant publications as page
// images of the picture server, merged into the document; their first
// pages as the front page; and the abstract picture.

#include <cstdint>
#include <functional>

namespace brivo::adapters::cnipr {

// A call of the adapter's own member with a work bit.
using MemberCall = std::function<void(int32_t lngCurWork)>;

// DownDoc: every page with lngCurWork wtDownDoc, the first page of each
// document with wtDownDocFrontPage. result False after a stop answer.
void DownDoc(int32_t lngCurWork, bool& result);
// DownDocFrontPage; downDoc is the adapter's DownDoc member.
void DownDocFrontPage(int32_t lngCurWork, const MemberCall& downDoc);
// DownAbstractPic; frontPage is the adapter's DownDocFrontPage member.
void DownAbstractPic(int32_t lngCurWork, const MemberCall& frontPage);

}  // namespace brivo::adapters::cnipr
