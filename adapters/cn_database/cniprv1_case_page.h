#pragma once
// The older CNIPR platform's case pages: the stored request a listed case
// keeps, its replay after the guest login, and the detail page's
// bibliographic data, abstract picture and legal status.

#include <cstdint>
#include <optional>
#include <string>

#include "adapters/cn_database/cniprv1_site.h"
#include "platform/html/document.h"

namespace brivo::adapters::cniprv1 {

// The stored request of a result page's cases with "XXXXXX" for the number:
// the detail page next to pageUrl, CR LF, the search body of the page's
// channel. Empty when the page has no "channelid" field.
std::string GetDetailUrlTemplate(const html::Document& doc, const std::string& pageUrl);
// Its two steps, for a walker that reads the page on the browser's thread
// and resolves the address on its own: the page's "channelid" value, and
// the template of a channel.
std::optional<std::string> ChannelOf(const html::Document& doc);
std::string DetailUrlTemplate(const std::string& channel, const std::string& pageUrl);

// The request stored from a result list (detail page, CR LF, search body);
// empty for a case without one.
std::string CaseAddress(const CaseInfo& c);

// GetBasePage: the guest login, then the case's search and detail page.
bool FetchBasePage(StoredRequest& request);

void DownBasicInf(int32_t lngCurWork, bool& result);
void DownAbstractPic(int32_t lngCurWork, bool& result);
void DownLawStatus(int32_t lngCurWork, const StoredRequest& request);

}  // namespace brivo::adapters::cniprv1
