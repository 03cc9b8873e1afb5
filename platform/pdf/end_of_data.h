#pragma once
// Where LZW, RunLength, ASCIIHex and ASCII85 data ends: at its own
// end-of-data marker (LZW's code 257, RunLength's length byte 128, ">",
// "~>"). qpdf's decoders stop there (RunLength's reads on, readers do not)
// but never ask for it, so data cut short decodes to a part of a page
// without a word. Every writer found here writes the marker but Pillow,
// whose pictures under ASCIIHexDecode end without ">": such data is whole
// when it holds a whole number of bytes and all the picture's rows.

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/pdf/lzw_codes.h"

namespace pdf::detail {

enum class EndMarker { kLzw, kRunLength, kHex, kAscii85 };

struct EndCheck {
  EndMarker marker = EndMarker::kLzw;
  bool earlyChange = true;  // LZW's code widths
  // Hex data without its ">" that is a picture's last filter: the bytes
  // its rows hold. None: the marker is needed.
  std::optional<uint64_t> pictureBytes;
};

// LZW's code widths under these parameters, as readers take them: a code
// sooner (/EarlyChange 1) unless /EarlyChange is the integer 0.
bool LzwEarlyChange(QPDFObjectHandle parms);

// What the stage of `filter` (a full name, as qpdf's decoder takes it) with
// its parameters `parms` is watched for; none for a filter without an
// end-of-data marker. dict: the stream's; lastStage: its data is what the
// stream holds (nothing is left to decode after it).
std::optional<EndCheck> EndCheckOf(const std::string& filter, QPDFObjectHandle parms, QPDFObjectHandle dict,
                                   bool lastStage);

// Passes a stage's coded data on to its decoder up to its end-of-data
// marker, and drops what follows it, as readers drop it. At its finish,
// data that has not reached the marker is refused through fail, which
// raises.
class EndOfData : public Pipeline {
 public:
  EndOfData(Pipeline* next, const EndCheck& check, std::function<void(const std::string&)> fail);
  void write(unsigned char const* data, size_t len) override;
  void finish() override;

 private:
  // How many of the len bytes at data belong to the stream, its marker
  // included; sets ended_ when the marker is among them.
  std::size_t Take(unsigned char const* data, std::size_t len);
  std::string Fault() const;

  EndCheck check_;
  std::function<void(const std::string&)> fail_;
  bool fed_ = false;
  bool ended_ = false;
  LzwCodes lzw_;
  uint64_t runLeft_ = 0;     // RunLength: bytes of the run still to come
  uint64_t hexDigits_ = 0;   // ASCIIHex
  bool tilde_ = false;       // ASCII85: "~" seen
};

}  // namespace pdf::detail
