#pragma once
// A PDF that qpdf reads whole written again by qpdf in the plainest form
// readers take: one revision with a cross-reference table of the standard
// form, no object or cross-reference streams, every page a child of the
// root page node with what it inherited on itself; stream data as it was,
// encryption as it was. For files a stricter reader refuses for their form
// alone (cross-reference entries ended by a bare line feed, a long chain of
// incremental updates, a deep page tree).

#include <cstdint>
#include <functional>
#include <span>

namespace pdf {

// Writes the rewrite of bytes to the open file fd (which stays open).
// Raises std::exception (qpdf's reasons) when qpdf cannot read or write it.
void WritePlainPdf(std::span<const uint8_t> bytes, int fd);

// The rewrite of bytes made in memory and handed to use; raises as above.
void WithPlainPdf(std::span<const uint8_t> bytes, const std::function<void(std::span<const uint8_t>)>& use);

}  // namespace pdf
