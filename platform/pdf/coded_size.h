#pragma once
// What a picture codec decodes (a JPEG's frame, a JPEG 2000 header, a
// JBIG2 page) against what its image dictionary says. Readers take the
// codec's rows as the picture's: fewer rows than /Height leave a blank
// band, another width or other components than the colour space takes
// shift every row. More rows are no damage (readers stop at /Height).

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <optional>
#include <string>

namespace pdf::detail {

struct CodedSize {
  int64_t width = 0;
  int64_t height = 0;
  std::optional<int64_t> components;  // none: not compared
};

enum class ComponentRule {
  kExactly,  // the codec's samples are the colour space's
  kAtLeast,  // more may follow (a JPEG 2000 picture's alpha)
};

// Raises std::runtime_error naming `what` ("its JPEG frame") when the
// picture decoded does not fill what dict says; an entry the dictionary
// does not give (a colour space it names in the resources) is not compared.
void CheckCodedSize(QPDFObjectHandle dict, const std::string& what, const CodedSize& coded, ComponentRule rule);

}  // namespace pdf::detail
