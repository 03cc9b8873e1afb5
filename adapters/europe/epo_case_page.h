#pragma once
// The EPO case page (the base page in g_Doc): its bibliographic table and
// the abstract after it.

#include <cstdint>
#include <string>
#include <string_view>

namespace brivo::adapters::epo {

// DownBasicInf's body: the columns of the table's fixed rows, then the
// saved page. A page without a table is a parsing failure; result is False
// only when the host stops the case at the saved-page report.
void DownBasicInf(int32_t lngCurWork, bool& result);

// "yyyymmdd" digits as the site's number picture "####-##-##" writes them:
// the digits of the number fill the picture from the right.
std::string DigitsAsDate(std::string_view digits);

}  // namespace brivo::adapters::epo
