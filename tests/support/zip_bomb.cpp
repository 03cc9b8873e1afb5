#include "tests/support/zip_bomb.h"

#include <zlib.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Raw deflate of `size` zeros, in pieces so the zeros are never held whole.
std::string DeflatedZeros(std::size_t size, uLong& crc) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  const std::vector<Bytef> zeros(1 << 20, 0);
  std::vector<Bytef> out(1 << 16);
  std::string deflated;
  crc = crc32(0, Z_NULL, 0);
  std::size_t left = size;
  int rc = Z_OK;
  do {
    const std::size_t piece = std::min(left, zeros.size());
    crc = crc32(crc, zeros.data(), static_cast<uInt>(piece));
    left -= piece;
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(piece);
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      deflated.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  } while (left > 0 || rc != Z_STREAM_END);
  deflateEnd(&z);
  return deflated;
}

// A non-final stored deflate block header quoting the next `length` bytes.
std::string StoredBlock(std::size_t length) {
  std::string block(1, '\0');
  Put16(block, static_cast<uint32_t>(length));
  Put16(block, static_cast<uint32_t>(length) ^ 0xFFFF);
  return block;
}

}  // namespace

std::string OverlappingZip(std::size_t entries, std::size_t zeros) {
  uLong zerosCrc = 0;
  const std::string kernel = DeflatedZeros(zeros, zerosCrc);
  std::vector<std::string> names(entries), headers(entries);
  std::vector<uint32_t> crcs(entries), packed(entries), sizes(entries);
  // From the last entry back: each inflates to the local headers after it,
  // then the zeros; its CRC covers those headers, so they are made first.
  std::string quoted;     // what entry i inflates to before the zeros
  std::string following;  // entry i's data before the kernel
  for (std::size_t i = entries; i-- > 0;) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03zu.bin", i);
    names[i] = name;
    if (i + 1 < entries) {
      quoted = headers[i + 1] + quoted;
      following = StoredBlock(headers[i + 1].size()) + headers[i + 1] + following;
    }
    const uLong crc = crc32_combine(crc32(0, reinterpret_cast<const Bytef*>(quoted.data()), static_cast<uInt>(quoted.size())),
                                    zerosCrc, static_cast<z_off_t>(zeros));
    crcs[i] = static_cast<uint32_t>(crc);
    packed[i] = static_cast<uint32_t>(following.size() + kernel.size());
    sizes[i] = static_cast<uint32_t>(quoted.size() + zeros);
    std::string& h = headers[i];
    Put32(h, 0x04034b50);
    Put16(h, 20), Put16(h, 0), Put16(h, 8), Put16(h, 0), Put16(h, 0);
    Put32(h, crcs[i]), Put32(h, packed[i]), Put32(h, sizes[i]);
    Put16(h, static_cast<uint32_t>(names[i].size())), Put16(h, 0);
    h += names[i];
  }
  std::string zip;
  std::vector<uint32_t> offsets;
  for (std::size_t i = 0; i < entries; ++i) {
    offsets.push_back(static_cast<uint32_t>(zip.size()));
    zip += headers[i];
    if (i + 1 < entries) zip += StoredBlock(headers[i + 1].size());
  }
  zip += kernel;
  std::string directory;
  for (std::size_t i = 0; i < entries; ++i) {
    Put32(directory, 0x02014b50);
    Put16(directory, 20), Put16(directory, 20), Put16(directory, 0), Put16(directory, 8);
    Put16(directory, 0), Put16(directory, 0);
    Put32(directory, crcs[i]), Put32(directory, packed[i]), Put32(directory, sizes[i]);
    Put16(directory, static_cast<uint32_t>(names[i].size()));
    Put16(directory, 0), Put16(directory, 0), Put16(directory, 0), Put16(directory, 0);
    Put32(directory, 0), Put32(directory, offsets[i]);
    directory += names[i];
  }
  const auto start = static_cast<uint32_t>(zip.size());
  zip += directory;
  Put32(zip, 0x06054b50);
  Put16(zip, 0), Put16(zip, 0);
  Put16(zip, static_cast<uint32_t>(entries)), Put16(zip, static_cast<uint32_t>(entries));
  Put32(zip, static_cast<uint32_t>(directory.size())), Put32(zip, start), Put16(zip, 0);
  return zip;
}

std::string GzipOfZeros(std::size_t mebibytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  const std::vector<Bytef> zeros(kMiB, 0);
  std::vector<Bytef> out(1 << 16);
  auto run = [&](const Bytef* in, std::size_t size, int flush) {
    std::string produced;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(size);
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      produced.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    return produced;
  };
  // After a full flush the coder starts afresh, so each MiB codes the same.
  const std::string block = run(zeros.data(), zeros.size(), Z_FULL_FLUSH);
  const std::string finish = run(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  const uLong blockCrc = crc32(crc32(0, Z_NULL, 0), zeros.data(), static_cast<uInt>(zeros.size()));
  uLong crc = crc32(0, Z_NULL, 0);
  std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  gz.reserve(10 + block.size() * mebibytes + finish.size() + 8);
  for (std::size_t i = 0; i < mebibytes; ++i) {
    gz += block;
    crc = crc32_combine(crc, blockCrc, static_cast<z_off_t>(kMiB));
  }
  gz += finish;
  Put32(gz, static_cast<uint32_t>(crc));
  Put32(gz, static_cast<uint32_t>((mebibytes * kMiB) & 0xFFFFFFFFu));
  return gz;
}

}  // namespace testsupport
