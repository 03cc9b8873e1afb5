#pragma once
// The encoders of PDF's LZW, RunLength, ASCIIHex and ASCII85 filters, as
// the writers found here write them: each ends with its end-of-data
// marker, LZW's codes widen as the table grows and a clear code starts
// the table again before it is full.

#include <string>

namespace pdfbytes {

// earlyChange: codes widen a code sooner, as /EarlyChange 1 (the default) reads them.
std::string LzwEncoded(const std::string& data, bool earlyChange = true);
std::string RunLengthEncoded(const std::string& data);
// Two digits a byte, a line break after every 78 digits, then ">".
std::string HexEncoded(const std::string& data);
std::string Ascii85Encoded(const std::string& data);

}  // namespace pdfbytes
