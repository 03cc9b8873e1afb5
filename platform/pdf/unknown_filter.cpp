#include "platform/pdf/unknown_filter.h"

#include <set>
#include <vector>

namespace pdf::detail {

std::string UnknownFilter(QPDFObjectHandle dict) {
  // Readers take the abbreviations in streams as in inline pictures.
  static const std::set<std::string> known = {
      "/ASCIIHexDecode", "/AHx", "/ASCII85Decode",  "/A85", "/LZWDecode",   "/LZW", "/FlateDecode",
      "/Fl",             "/RunLengthDecode", "/RL", "/CCITTFaxDecode", "/CCF", "/DCTDecode",  "/DCT",
      "/JBIG2Decode",    "/JPXDecode",      "/Crypt",
  };
  QPDFObjectHandle filters = dict.getKey("/Filter");
  std::vector<QPDFObjectHandle> names;
  if (filters.isName()) names.push_back(filters);
  if (filters.isArray()) names = filters.getArrayAsVector();
  for (QPDFObjectHandle& name : names) {
    if (name.isName() && !known.contains(name.getName())) return name.getName();
  }
  return {};
}

}  // namespace pdf::detail
