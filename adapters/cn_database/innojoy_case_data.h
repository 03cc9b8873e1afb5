#pragma once
// The InnoJoy case data: bibliographic columns from the kept search record
// with the claims, the abstract picture, legal events, family and citations
// through the site's actions.

#include <cstdint>

#include "platform/com/dictionary.h"

namespace brivo::adapters::innojoy {

// The members' bodies. searchReply is the case's parsed "Search" reply,
// headers the requests' headers (its Referer).
void DownBasicInf(int32_t lngCurWork, const com::Dictionary* searchReply, const com::Dictionary* headers,
                  bool& result);
void DownAbstractPic(int32_t lngCurWork, const com::Dictionary* searchReply, bool& result);
void DownLawStatus(int32_t lngCurWork, const com::Dictionary* headers);
void DownPatentFamily(int32_t lngCurWork, const com::Dictionary* searchReply, const com::Dictionary* headers);
void DownDownPatentCiting(int32_t lngCurWork, const com::Dictionary* headers);

}  // namespace brivo::adapters::innojoy
