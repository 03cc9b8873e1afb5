#pragma once
// Page and file requests of an adapter thread over its HTTP session, with
// the retries, pauses and error-page tests every site shares, and the small
// byte and text helpers that go with them.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/dictionary.h"
#include "platform/xml/parse_error.h"

namespace brivo::modCommon {

// A failed request is sent again this many times, after this pause each.
inline constexpr int kMaxRetries = 3;
inline constexpr std::chrono::milliseconds kRetryPause{5000};

// Fetches a page over g_Http, resending after transient failures. True only
// when the last response has status 200 and a body. With strCookieName the
// cookie of that name goes into g_strSessionID; with bLoadDoc the page is
// written into g_HtmlDoc. Failures are logged, never raised.
bool GetHtmlPage(const std::string& strUrl, const std::string& strMethod, const std::string& strPostData,
                 const std::string& strCookieName, bool bLoadDoc, const com::Dictionary* reqDic, bool bHideEmbed);

// Downloads a body into strFile, resending after transient failures and
// error pages; failures go to the case's ErrInfo under lngWork.
bool GetPageData(int32_t lngWork, const std::string& strUrl, const std::string& strFile,
                 const std::string& strMethod, const std::string& strPostData, const com::Dictionary* reqDic,
                 const com::Dictionary* errWordDic);

// Renames embed tags (any letter case) to debme so that no plug-in loads,
// when the text holds an "<embed " start tag.
void HideEmbedTags(std::string& text);

// Replaces every occurrence of pattern in source. A null array stands for
// one that was never filled: then False and the source stays as it is.
bool ReplaceBytes(std::vector<uint8_t>* source, const std::vector<uint8_t>* pattern,
                  const std::vector<uint8_t>* replacement);

// One line describing an XML parse error; empty for null.
std::string GetXmlParseError(const xml::ParseErrorInfo* parseError);

}  // namespace brivo::modCommon
