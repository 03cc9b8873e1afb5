#pragma once
// The EPO family, cited-documents and citing-documents lists of a case:
// result pages joined by a next-page link, collected as publication numbers.

#include <cstdint>
#include <string>

namespace brivo::adapters::epo {

// GetResultList: the numbers of the list's pages from url on, appended to
// result line by line (the case's own number left out), within the page
// bound. A page that fails ends the walk with what was collected. True when
// the first page was read.
bool GetResultList(int32_t lngCurWork, const std::string& url, std::string& result);

// DownPatentFamily's and DownDownPatentCiting's bodies.
void DownPatentFamily(int32_t lngCurWork);
void DownDownPatentCiting(int32_t lngCurWork);

}  // namespace brivo::adapters::epo
