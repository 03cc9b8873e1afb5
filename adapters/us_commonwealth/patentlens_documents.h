#pragma once
// The documents of a PatentLens case on the site's image server: the
// server's page for the case names each document's PDF directly or through
// one link page per document.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/common_main.h"

namespace brivo::adapters::patentlens {

// The case number in a case address: what follows "?patnums=" up to its
// last "&", or to the end of an address that has no "&" after it.
std::optional<std::string> CaseNumber(korm::clsCommonMain& common, const std::string& caseUrl);

// The image server's page of a case, on the host of the setting
// PatentLensImageServer.
std::string ImagePageAddress(const std::string& number);

// The documents (address, label) the fetched image-server page names, in
// the order found; none when a link page could not be fetched.
using DocumentList = std::vector<std::pair<std::string, std::string>>;
std::optional<DocumentList> FindDocuments(korm::clsCommonMain& common, const std::string& imagePage,
                                          const std::string& imagePageAddress);

}  // namespace brivo::adapters::patentlens
