#pragma once
// One stream decoded a filter at a time through qpdf's own decoders, the
// output of every filter counted in the budget as it comes: a filter whose
// output the next one shrinks or drops (blanks under ASCIIHexDecode) still
// costs what it decoded to. Flate data is also inflated on the side by
// zlib, and must reach its end with its data check (Adler-32) holding,
// which qpdf's decoder does not ask, whatever parameters or filters stand
// beside it; under parameters qpdf's decoder does not take, Flate and LZW
// data alike are decoded to their end without them (LZW to its end code)
// and what follows is left unread. A predictor's rows are checked before
// qpdf makes them.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pdf/decode_budget.h"

namespace pdf::detail {

struct StagesDecoded {
  // What the last filter decoded gave (the raw data when none was).
  uint64_t lastBytes = 0;
  // A picture filter (DCTDecode, CCITTFaxDecode, JPXDecode, JBIG2Decode) follows those decoded:
  // the picture layer reads the stream on from there.
  bool picture = false;
  // Every filter decoded: what the last one gave is the stream's content.
  bool whole = true;
  // Every filter decoded, the last one without parameters qpdf's decoder
  // does not take: what it gave is no less than the content readers make
  // of it (no predictor adds bytes), so too few of it is a picture short
  // of its rows all the same.
  bool atMost = false;
};

// Decodes streams' filters up to the first one qpdf has no decoder for or
// a picture's; what comes from there on is left unread, as qpdf leaves it.
// A /Crypt qpdf takes passes its data on to the filters after it.
// The stages run as scratch streams of a document of its own, made once
// and used again for every stream.
class StageDecoder {
 public:
  StageDecoder();
  // Raises std::exception with the reason when a filter's data does not
  // decode or a bound is passed. What the last filter decoded gives goes
  // to `out` when given, else nowhere.
  StagesDecoded Decode(QPDFObjectHandle stream, DecodeBudget& budget, Pipeline* out = nullptr);

 private:
  // The i-th scratch stream, its data and filters to be given.
  QPDFObjectHandle Scratch(std::size_t i);

  QPDF scratch_;
  std::vector<QPDFObjectHandle> streams_;
};

}  // namespace pdf::detail
