#pragma once
// Pictures as the codecs' own writers code them for a PDF stream: JPEG 2000
// by opj_compress (a codestream or a JP2 file), Group 4 fax rows by libtiff,
// and JBIG2 segments of the embedded organisation around such rows (an
// immediate generic region coded in MMR).

#include <cstdint>
#include <string>

#include "tests/support/temp_dir.h"

namespace mediatest {

// A picture of bands and marks, of 1 or 3 components of `bytes` bytes a
// sample, coded by opj_compress: ".j2k" a codestream, ".jp2" a JP2 file.
std::string Jpx(const testsupport::TempDir& dir, const std::string& extension, int width, int height,
                int components = 3, int bytes = 1);

// A grey JP2 file (from Jpx) made one of a palette of two RGB entries, its
// one component their index: its header's boxes gain a palette and a
// component mapping, its colour space becomes sRGB.
std::string JpxWithPalette(const std::string& greyJp2);

// The Group 4 data of a page of marks, as libtiff writes its one strip.
std::string G4Strip(const testsupport::TempDir& dir, int width, int height);

std::string Big32(uint32_t n);

// One JBIG2 segment of the embedded organisation: no segment referred to,
// associated with `page` (0 for the globals).
std::string Jbig2Segment(uint32_t number, int type, uint8_t page, const std::string& data);

// A page's segments: its page information, then an immediate generic
// region that covers it, its data coded in MMR (`coded`, the G4 data
// libtiff writes) or by the arithmetic coder (template 0 at its nominal
// places, as Jbig2Arith codes it).
std::string Jbig2Page(const std::string& coded, int width, int height, bool mmr = true);

// The page of marks G4Strip codes, coded by JBIG2's arithmetic coder as a
// generic region of template 0 (its adaptive pixels at their nominal
// places, no typical prediction), its data ending in the marker 0xFF 0xAC.
std::string Jbig2Arith(int width, int height);

// Globals holding a code table of their own (one line of a one-bit code
// for 0..3, no lower or upper range), as a segment of the globals.
std::string Jbig2Globals();

}  // namespace mediatest
