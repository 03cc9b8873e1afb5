/*
 * Builds coded pictures as byte strings, by two routes. Jpx and G4Strip write a file in the
 * caller's directory through an encoder and read the coded bytes back, while the JBIG2 pieces are
 * put together in memory. What G4Strip or Jbig2Arith returns goes to Jbig2Page with the same width
 * and height, `mmr` true for the first and false for the second, and Jbig2Segment frames each
 * part. Both draw their marks by one formula written out twice, so the two copies must change
 * together.
 */
#include "tests/media/picture_codings.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <vector>

#include "tests/media/media_fixtures.h"

namespace mediatest {

namespace {

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A PGM or PPM file of the picture.
std::string Pnm(int width, int height, int components, int bytes) {
  std::string pnm = std::string(components == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " +
                    std::to_string(height) + "\n" + (bytes == 2 ? "65535" : "255") + "\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        // At most 96 * 2 + 50 = 242, so the value fits a byte. A 16-bit sample repeats that byte,
        // which makes its byte order irrelevant.
        const int value = ((x * (c + 1) + y * 3) % 97) * 2 + ((x / 8 + y / 8) % 2) * 50;
        for (int b = 0; b < bytes; ++b) pnm.push_back(static_cast<char>(value));
      }
    }
  }
  return pnm;
}

}  // namespace

std::string Jpx(const testsupport::TempDir& dir, const std::string& extension, int width, int height,
                int components, int bytes) {
  const std::string in = dir / (components == 1 ? "in.pgm" : "in.ppm");
  const std::string out = dir / ("out" + extension);
  const std::string pnm = Pnm(width, height, components, bytes);
  WriteBytes(in, std::vector<uint8_t>(pnm.begin(), pnm.end()));
  const CommandResult run = Run("opj_compress -i " + Quote(in) + " -o " + Quote(out));
  // An ASSERT cannot stand in a function that returns a value, so after a failure the code goes on
  // to read the output.
  EXPECT_EQ(run.status, 0) << run.output;
  return AsText(ReadBytes(out));
}

std::string JpxWithPalette(const std::string& greyJp2) {
  // The casts to uint8_t keep a byte above 0x7F from being sign-extended into the higher ones.
  const auto big32 = [&](std::size_t at) {
    return uint32_t{static_cast<uint8_t>(greyJp2[at])} << 24 | uint32_t{static_cast<uint8_t>(greyJp2[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(greyJp2[at + 2])} << 8 | static_cast<uint8_t>(greyJp2[at + 3]);
  };
  // A box starts with its length, which counts its own 8-byte header, then its type. The 12-byte
  // signature box, for one, moves `header` from 0 to 12.
  std::size_t header = 0;
  while (header + 8 <= greyJp2.size() && greyJp2.compare(header + 4, 4, "jp2h") != 0) header += big32(header);
  EXPECT_LT(header + 8, greyJp2.size()) << "no JP2 header box";
  std::string boxes = greyJp2.substr(header + 8, big32(header) - 8);
  const std::size_t colour = boxes.find("colr");
  EXPECT_NE(colour, std::string::npos);
  // Four bytes replace four, so the colour box's own length still holds.
  boxes.replace(colour + 7, 4, Big32(16));  // sRGB, after the method and its precedence and approximation
  // Two entries of three 8-bit columns: black and red.
  const std::string palette = std::string("\x00\x02\x03\x07\x07\x07", 6) + std::string("\x00\x00\x00\xFF\x00\x00", 6);
  std::string mapping;
  for (char column = 0; column < 3; ++column) mapping += std::string("\x00\x00\x01", 3) + column;
  // Each new box is 8 + 12 = 20 bytes, so the header box grows by 40 and its length is computed
  // anew below.
  boxes += Big32(static_cast<uint32_t>(8 + palette.size())) + "pclr" + palette;
  boxes += Big32(static_cast<uint32_t>(8 + mapping.size())) + "cmap" + mapping;
  return greyJp2.substr(0, header) + Big32(static_cast<uint32_t>(8 + boxes.size())) + "jp2h" + boxes +
         greyJp2.substr(header + big32(header));
}

std::string G4Strip(const testsupport::TempDir& dir, int width, int height) {
  // A cell of 5 x 8 pixels is black where its column and row numbers agree modulo 4: x = 0 and x =
  // 20 start black cells in the top row, x = 5 a white one. The last 10 of every 30 rows stay
  // white.
  const img::Bitmap page = MakeBitmap(width, height, 1, [](int x, int y, int) -> uint8_t {
    return ((x / 5) * 7 + (y / 8) * 13) % 4 == 0 && y % 30 < 20 ? 0 : 255;
  });
  const std::string path = dir / "fax.tif";
  WriteTiff(path, {page}, TiffKind::FaxG4);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  std::string strip(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)), '\0');
  TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  TIFFClose(tif);
  return strip;
}

std::string Big32(uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

std::string Jbig2Segment(uint32_t number, int type, uint8_t page, const std::string& data) {
  // An 11-byte header precedes the data. The page takes a single byte only while bit 6 of the type
  // byte is clear, as it is for types 38, 48 and 53.
  return Big32(number) + static_cast<char>(type) + '\0' + static_cast<char>(page) +
         Big32(static_cast<uint32_t>(data.size())) + data;
}

std::string Jbig2Page(const std::string& coded, int width, int height, bool mmr) {
  const std::string size = Big32(static_cast<uint32_t>(width)) + Big32(static_cast<uint32_t>(height));
  const std::string information = size + Big32(0) + Big32(0) + '\0' + std::string(2, '\0');
  // Template 0's adaptive pixels at their nominal places: (3,-1), (-3,-1), (2,-2), (-2,-2).
  const std::string flags = mmr ? std::string("\x01", 1) : std::string("\x00\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 9);
  // The region starts at 0, 0 with the page's size. MMR has no adaptive pixels, so its flags are
  // one byte instead of nine.
  const std::string region = size + Big32(0) + Big32(0) + '\0' + flags + coded;
  return Jbig2Segment(1, 48, 1, information) + Jbig2Segment(2, 38, 1, region);
}

namespace {

// JBIG2's arithmetic coder (the MQ coder), as its standard's encoder
// procedures write it.
class MqCoder {
 public:
  // `state` holds the likelier bit in bit 7 and the table index below it; the caller keeps one per
  // context. From a fresh state a_ falls to 0x8000 - 0x5601 = 0x29FF, less than qe, so the two
  // parts swap: a 0 takes 0x5601, a 1 takes 0x29FF.
  void Encode(int bit, uint8_t& state) {
    const int index = state & 0x7F;
    const int mps = state >> 7;
    const uint32_t qe = kQe[index];
    a_ -= qe;
    if (bit == mps) {
      // No renormalization is due, so the state does not adapt either.
      if ((a_ & 0x8000) != 0) {
        c_ += qe;
        return;
      }
      if (a_ < qe) {
        a_ = qe;
      } else {
        c_ += qe;
      }
      state = static_cast<uint8_t>(mps << 7 | kNextMps[index]);
    } else {
      if (a_ < qe) {
        c_ += qe;
      } else {
        a_ = qe;
      }
      const int nextMps = kSwitch[index] != 0 ? 1 - mps : mps;
      state = static_cast<uint8_t>(nextMps << 7 | kNextLps[index]);
    }
    Renormalize();
  }

  std::string Finish() {
    // Picks a value inside the final interval with as many low one bits as fit, then pushes out
    // what remains. The coder cannot be used afterwards.
    const uint32_t sum = c_ + a_;
    c_ |= 0xFFFF;
    if (c_ >= sum) c_ -= 0x8000;
    c_ <<= ct_;
    ByteOut();
    c_ <<= ct_;
    ByteOut();
    // A last byte of 0xFF already serves as the marker's first half.
    if (out_.back() != 0xFF) out_.push_back(0xFF);
    out_.push_back(0xAC);
    return {out_.begin() + 1, out_.end()};  // past the byte before the first
  }

 private:
  void Renormalize() {
    // Encode comes here only with a_ below 0x8000, so at least one shift is always due.
    do {
      a_ <<= 1;
      c_ <<= 1;
      if (--ct_ == 0) ByteOut();
    } while ((a_ & 0x8000) == 0);
  }

  void ByteOut() {
    // After 0xFF only seven new bits go out, leaving the top bit free to absorb a carry.
    if (out_.back() == 0xFF) {
      out_.push_back(static_cast<uint8_t>(c_ >> 20));
      c_ &= 0xFFFFF;
      ct_ = 7;
      return;
    }
    // Bit 27 is a carry into the byte already written. That byte is not 0xFF here, so the carry
    // stops there; if it becomes 0xFF, the next byte must leave room as above.
    if (c_ >= 0x8000000) {
      ++out_.back();
      if (out_.back() == 0xFF) {
        c_ &= 0x7FFFFFF;
        out_.push_back(static_cast<uint8_t>(c_ >> 20));
        c_ &= 0xFFFFF;
        ct_ = 7;
        return;
      }
    }
    out_.push_back(static_cast<uint8_t>(c_ >> 19));
    c_ &= 0x7FFFF;
    ct_ = 8;
  }

  // The four tables share one index and must stay in step.
  static constexpr uint16_t kQe[47] = {
      0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801, 0x3001, 0x2401,
      0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401, 0x3001, 0x2801, 0x2401, 0x2201,
      0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101, 0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1,
      0x0221, 0x0141, 0x0111, 0x0085, 0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};
  static constexpr uint8_t kNextMps[47] = {1,  2,  3,  4,  5,  38, 7,  8,  9,  10, 11, 12, 13, 29, 15, 16,
                                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                           33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 45, 46};
  static constexpr uint8_t kNextLps[47] = {1,  6,  9,  12, 29, 33, 6,  14, 14, 14, 17, 18, 20, 21, 14, 14,
                                           15, 16, 17, 18, 19, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                           30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};
  static constexpr uint8_t kSwitch[47] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  // The code value starts below 0x8000, so after 12 shifts it is below 0x8000000 and the first
  // byte cannot carry into the placeholder.
  int ct_ = 12;
  std::vector<uint8_t> out_ = {0};  // the byte before the first, never written
};

}  // namespace

std::string Jbig2Arith(int width, int height) {
  // 1 is black, as the marks G4Strip draws.
  const auto pixel = [&](int x, int y) {
    // Without this, x = -1 would count as the first cell, since -1 / 5 is 0.
    if (x < 0 || y < 0 || x >= width) return 0;
    return ((x / 5) * 7 + (y / 8) * 13) % 4 == 0 && y % 30 < 20 ? 1 : 0;
  };
  MqCoder coder;
  std::vector<uint8_t> states(1 << 16, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Only pixels already coded may enter the context. Bits 4, 10, 11 and 15 are the adaptive
      // pixels, at the places Jbig2Page declares.
      const int context = pixel(x - 1, y) | pixel(x - 2, y) << 1 | pixel(x - 3, y) << 2 | pixel(x - 4, y) << 3 |
                          pixel(x + 3, y - 1) << 4 | pixel(x + 2, y - 1) << 5 | pixel(x + 1, y - 1) << 6 |
                          pixel(x, y - 1) << 7 | pixel(x - 1, y - 1) << 8 | pixel(x - 2, y - 1) << 9 |
                          pixel(x - 3, y - 1) << 10 | pixel(x + 2, y - 2) << 11 | pixel(x + 1, y - 2) << 12 |
                          pixel(x, y - 2) << 13 | pixel(x - 1, y - 2) << 14 | pixel(x - 2, y - 2) << 15;
      coder.Encode(pixel(x, y), states[static_cast<std::size_t>(context)]);
    }
  }
  return coder.Finish();
}

std::string Jbig2Globals() {
  // The flags give one-bit prefix lengths and two-bit range lengths. The last byte's bits read 1,
  // 10, 0, 0: a line of prefix length 1 spanning four values, then no lower and no upper range.
  const std::string table = std::string("\x10", 1) + Big32(0) + Big32(4) + "\xC0";
  return Jbig2Segment(0, 53, 0, table);
}

}  // namespace mediatest
