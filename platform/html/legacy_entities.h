#pragma once
// Named character references written without their ';', as browsers read
// them and libxml2 does not: "2011&nbsp[KR]", "a&ampb", "&copy 2005". The
// names are the ones browsers have always taken without ';' (the Latin-1
// set and &amp; &lt; &gt; &quot;); the longest such name at the start of
// the letters after '&' is read, so "&ampb" is "&" and "b". In an attribute
// value a name followed by a letter, a digit or '=' stays as written, so
// that "?a=1&copy=2" keeps its query. SCRIPT and STYLE text and comments are
// left alone. Internal.

#include <string>
#include <string_view>

namespace html::detail {

// The page with each such reference written as a numeric one ("&#160;"):
// the text itself when it has none (the usual case), else a copy in
// `storage`.
std::string_view CompleteLegacyEntities(std::string_view html, std::string& storage);

}  // namespace html::detail
