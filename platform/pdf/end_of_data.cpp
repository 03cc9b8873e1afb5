/*
 * Watches encoded data on its way to the next pipeline and reports data that stops before its
 * filter's end marker. EndCheckOf chooses what to look for; EndOfData then passes on each chunk up
 * to and including the marker and drops the rest. Its progress is kept in members, since a run or
 * a marker may be split between two writes. The verdict falls in finish(), once no more data can
 * come.
 */
#include "platform/pdf/end_of_data.h"

#include <map>
#include <utility>

#include "platform/pdf/picture_size.h"

namespace pdf::detail {

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

// Only an integer 0 turns the early change off; missing parameters or an entry of another type
// leave it on, the PDF default.
bool LzwEarlyChange(QPDFObjectHandle parms) {
  if (!parms.isDictionary()) return true;
  QPDFObjectHandle early = parms.getKey("/EarlyChange");
  return !early.isInteger() || early.getIntValue() != 0;
}

std::optional<EndCheck> EndCheckOf(const std::string& filter, QPDFObjectHandle parms, QPDFObjectHandle dict,
                                   bool lastStage) {
  static const std::map<std::string, EndMarker> markers = {
      {"/LZWDecode", EndMarker::kLzw},
      {"/RunLengthDecode", EndMarker::kRunLength},
      {"/ASCIIHexDecode", EndMarker::kHex},
      {"/ASCII85Decode", EndMarker::kAscii85},
  };
  const auto found = markers.find(filter);
  if (found == markers.end()) return std::nullopt;
  EndCheck check;
  check.marker = found->second;
  if (check.marker == EndMarker::kLzw) check.earlyChange = LzwEarlyChange(parms);
  // Only as the last filter does hex decode to the picture's own bytes; before another filter its
  // length says nothing about the rows.
  if (check.marker == EndMarker::kHex && lastStage) check.pictureBytes = PictureBytes(dict);
  return check;
}

EndOfData::EndOfData(Pipeline* next, const EndCheck& check, std::function<void(const std::string&)> fail)
    : Pipeline("end of data", next), check_(check), fail_(std::move(fail)), lzw_(check.earlyChange) {}

void EndOfData::write(unsigned char const* data, size_t len) {
  if (ended_) return;
  fed_ = fed_ || len > 0;
  const std::size_t taken = Take(data, len);
  if (taken > 0) getNext()->write(data, taken);
}

// Returns how many bytes of the chunk to pass on: all of them while no marker is found, otherwise
// those through the marker.
std::size_t EndOfData::Take(unsigned char const* data, std::size_t len) {
  switch (check_.marker) {
    case EndMarker::kLzw: {
      const std::size_t taken = lzw_.Read(data, len);
      ended_ = lzw_.Ended();
      return taken;
    }
    case EndMarker::kRunLength:
      for (std::size_t i = 0; i < len; ++i) {
        // The run is tested first because a 128 inside it is data, not the end. A length byte of 2
        // is followed by 3 literal bytes, one of 254 by a single byte to repeat.
        if (runLeft_ > 0) {
          --runLeft_;
        } else if (data[i] == 128) {
          ended_ = true;
          return i + 1;
        } else {
          // A length byte: that many bytes and one more follow, or one
          // byte repeated.
          runLeft_ = data[i] < 128 ? data[i] + 1u : 1u;
        }
      }
      return len;
    case EndMarker::kHex:
      for (std::size_t i = 0; i < len; ++i) {
        if (data[i] == '>') {
          ended_ = true;
          return i + 1;
        }
        if (!IsBlank(data[i])) ++hexDigits_;
      }
      return len;
    case EndMarker::kAscii85:
      for (std::size_t i = 0; i < len; ++i) {
        // After "~" the decoder takes ">" alone, and refuses anything else.
        if (tilde_) {
          // tilde_ outlives the call, so "~" at the end of one write and ">" at the start of the
          // next still match. A wrong byte is passed on as well, for the decoder to refuse.
          ended_ = data[i] == '>';
          return i + 1;
        }
        tilde_ = data[i] == '~';
      }
      return len;
  }
  return len;
}

std::string EndOfData::Fault() const {
  switch (check_.marker) {
    case EndMarker::kLzw:
      return "LZW data cut short (its end-of-data code is missing)";
    case EndMarker::kRunLength:
      return runLeft_ > 0 ? "RunLength data cut short (a run is cut)"
                          : "RunLength data cut short (its end-of-data byte 128 is missing)";
    case EndMarker::kHex:
      // Five digits make two bytes and a half. Four digits for a picture of 3 bytes are whole but
      // too few, which is the next case.
      if (hexDigits_ % 2 != 0) return "ASCIIHex data cut short (a byte is cut)";
      if (check_.pictureBytes && hexDigits_ / 2 < *check_.pictureBytes) {
        return "ASCIIHex data cut short (it holds fewer bytes than the picture's rows)";
      }
      return "ASCIIHex data cut short (its end marker > is missing)";
    case EndMarker::kAscii85:
      return "ASCII85 data cut short (its end marker ~> is missing)";
  }
  return {};
}

void EndOfData::finish() {
  // Hex data as Pillow writes its pictures, without ">", holds them whole.
  const bool unmarkedPicture = check_.marker == EndMarker::kHex && check_.pictureBytes && hexDigits_ % 2 == 0 &&
                               hexDigits_ / 2 >= *check_.pictureBytes;
  // No data at all is an empty stream, as every reader takes it.
  if (fed_ && !ended_ && !unmarkedPicture) fail_(Fault());
  getNext()->finish();
}

}  // namespace pdf::detail
