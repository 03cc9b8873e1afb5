#pragma once
// A filter no reader knows: a name that is none of the standard's filters
// or their abbreviations ("/Flatedecode", "/Bogus"). What a page draws
// under one, no reader can show.

#include <qpdf/QPDFObjectHandle.hh>

#include <string>

namespace pdf::detail {

// The first of the stream's filters (its /Filter, a name or a list) that
// no reader knows; empty when there is none.
std::string UnknownFilter(QPDFObjectHandle dict);

}  // namespace pdf::detail
