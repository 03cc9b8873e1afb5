#pragma once
// The inline pictures of a content stream (BI, its entries, ID, the data,
// EI), found as the stream decodes, to be checked as picture streams are.
// The data ends at the first EI that stands alone between a blank and a
// delimiter and is followed by text, not binary data, as readers take it.

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <string>
#include <vector>

namespace pdf::detail {

struct InlinePicture {
  std::string entries;  // between BI and ID, as written
  std::string data;     // after ID's blank, up to the blank before EI
};

class InlinePictures : public Pipeline {
 public:
  // most: the bytes of pictures kept for one stream.
  explicit InlinePictures(std::size_t most);
  void write(unsigned char const* data, size_t len) override;
  // The stream's end: a picture still open there is cut short.
  void finish() override;
  const std::vector<InlinePicture>& Found() const { return found_; }
  // Why the stream's pictures do not hold (one cut short, one past the
  // bound); empty when they do.
  const std::string& Fault() const { return fault_; }

 private:
  enum class Mode { kOperators, kEntries, kData, kStopped };
  enum class Lex { kBetween, kToken, kString, kEscape, kComment, kAfterLess, kHex };

  void Take(unsigned char c);
  void TokenEnded(unsigned char by);
  // Looks for the data's end; true when found (what follows is read on).
  bool FindEnd(bool atEnd);
  void Stop(std::string why);

  std::size_t most_;
  std::size_t kept_ = 0;
  Mode mode_ = Mode::kOperators;
  Lex lex_ = Lex::kBetween;
  int depth_ = 0;        // of a string's parentheses
  std::string token_;    // the start of the current token
  std::size_t tokenLength_ = 0;
  std::string entries_;
  std::string data_;
  std::size_t scan_ = 0;  // where FindEnd looks next
  bool finished_ = false;
  std::vector<InlinePicture> found_;
  std::string fault_;
};

// The picture as an image stream of `scratch`, its keys and filter names
// written out in full. Raises std::exception for entries that do not parse.
QPDFObjectHandle InlinePictureStream(QPDF& scratch, const InlinePicture& picture);

}  // namespace pdf::detail
