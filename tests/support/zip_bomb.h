#pragma once
// A small ZIP whose entries' data overlap: each entry's deflated data quote
// the local headers after it in stored blocks and end in one shared deflated
// run of zeros, so every entry inflates those zeros again. A reader that
// counts only what the archive takes on disk is fooled; one that counts
// what it inflates is not.

#include <cstddef>
#include <string>

namespace testsupport {

// `entries` entries named "fNNN.bin", each inflating to at least
// `zeros` bytes (the headers it quotes come first); CRCs and sizes are
// right, so every entry reads whole.
std::string OverlappingZip(std::size_t entries, std::size_t zeros);

// A gzip stream of `mebibytes` MiB of zeros, about 1 KB a MiB, its CRC and
// size right: one flushed deflate block of a MiB of zeros said again and
// again, so a GiB is made at once.
std::string GzipOfZeros(std::size_t mebibytes);

}  // namespace testsupport
