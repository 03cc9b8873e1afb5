#include "platform/image/jbig2_data.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <jbig2.h>
}

#include "platform/image/fax_page.h"
#include "platform/image/image_error.h"

namespace img {

namespace {

constexpr char kSource[] = "img.CheckJbig2Data";
constexpr char kFormat[] = "JBIG2";
// What jbig2dec may allocate for one picture: its page (a bit a pixel, 15
// MB at the pixel bound) and its symbols many times over.
constexpr std::size_t kMemory = std::size_t{256} << 20;

constexpr int kPageInformation = 48;
constexpr int kIntermediateGenericRegion = 36;
constexpr int kImmediateGenericRegion = 38;
constexpr int kImmediateLosslessGenericRegion = 39;
constexpr uint64_t kRegionHeader = 18;  // region information and flags
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
constexpr uint32_t kUnknownHeight = 0xFFFFFFFF;

uint32_t Big32(std::span<const uint8_t> data, uint64_t at) {
  return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
}

// The page information the segments give, when they give one.
struct PageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The end of a generic region of unknown length: its end marker and row
// count, as jbig2dec looks for them; none when the data holds neither.
std::optional<uint64_t> GenericRegionEnd(std::span<const uint8_t> data, uint64_t start) {
  if (data.size() < start + kRegionHeader) return std::nullopt;
  const bool mmr = (data[start + 17] & 1) != 0;
  const uint8_t first = mmr ? 0x00 : 0xFF;
  const uint8_t second = mmr ? 0x00 : 0xAC;
  for (uint64_t at = start + kRegionHeader; at + 6 <= data.size(); ++at) {
    if (data[at] == first && data[at + 1] == second) return at + 6 - start;
  }
  return std::nullopt;
}

// A generic region coded in MMR, of its segment's given length: its data
// begins after the region's header.
struct MmrRegion {
  uint64_t at = 0;  // its segment's
  uint32_t width = 0;
  uint32_t height = 0;
  std::span<const uint8_t> data;
};

bool IsGenericRegion(int type) {
  return type == kIntermediateGenericRegion || type == kImmediateGenericRegion ||
         type == kImmediateLosslessGenericRegion;
}

// What the segments give: the page information, the MMR regions.
struct Segments {
  std::optional<PageInfo> page;
  std::vector<MmrRegion> mmr;
};

// Walks the segment headers and data lengths (each segment's number,
// flags, referred segments, page and length); raises for one cut short.
Segments WalkSegments(std::span<const uint8_t> data, std::string_view what) {
  Segments found;
  uint64_t at = 0;
  const uint64_t size = data.size();
  const auto cut = [&](const std::string& where) {
    RaiseBadImage(kSource, kFormat, std::string(what) + " cut short (" + where + ")");
  };
  while (at < size) {
    const std::string where = "the segment at byte " + std::to_string(at);
    if (size - at < 6) cut(where + " has no whole header");
    const uint32_t number = Big32(data, at);
    const uint8_t flags = data[at + 4];
    uint64_t header = at + 5;
    uint64_t referred = data[header] >> 5;
    if (referred == 7) {
      if (size - header < 4) cut(where + " has no whole header");
      referred = Big32(data, header) & 0x1FFFFFFF;
      header += 4 + (referred + 8) / 8;
    } else {
      header += 1;
    }
    const uint64_t numberBytes = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    header += referred * numberBytes + ((flags & 0x40) != 0 ? 4 : 1);
    if (header + 4 > size) cut(where + " has no whole header");
    uint64_t length = Big32(data, header);
    const uint64_t start = header + 4;
    const int type = flags & 0x3F;
    const bool lengthGiven = length != kUnknownLength;
    if (!lengthGiven) {
      const std::optional<uint64_t> end =
          type == kImmediateGenericRegion ? GenericRegionEnd(data, start) : std::nullopt;
      if (!end) cut(where + " has no end");
      length = *end;
    }
    if (length > size - start) cut(where + " holds " + std::to_string(size - start) + " of its " +
                                   std::to_string(length) + " bytes");
    if (type == kPageInformation && length >= 8) found.page = PageInfo{Big32(data, start), Big32(data, start + 4)};
    if (IsGenericRegion(type) && lengthGiven && length > kRegionHeader && (data[start + 17] & 1) != 0) {
      found.mmr.push_back({at, Big32(data, start), Big32(data, start + 4),
                           data.subspan(start + kRegionHeader, length - kRegionHeader)});
    }
    at = start + length;
  }
  return found;
}

// MMR is Group 4 fax coding: jbig2dec fills the rows of a region whose
// data runs out without a word, and readers draw garbage there. Each is
// decoded to its last row as a fax page is.
void CheckMmrRegions(const std::vector<MmrRegion>& regions, std::string_view what) {
  for (const MmrRegion& region : regions) {
    try {
      CheckFaxData(region.data, FaxCoding{-1, region.width, region.height, false, false});
    } catch (const com::ComError& e) {
      if (e.Number() != kErrImageData) throw;
      RaiseBadImage(kSource, kFormat, std::string(what) + ": the MMR-coded region of the segment at byte " +
                                          std::to_string(region.at) + ": " + e.Description());
    }
  }
}

// jbig2dec's memory, bounded: each block carries its size before it.
struct Allocator {
  Jbig2Allocator base;
  std::size_t used = 0;
  bool refused = false;
};

constexpr std::size_t kHead = alignof(std::max_align_t);

void* Allocate(Jbig2Allocator* self, std::size_t bytes) {
  auto* allocator = reinterpret_cast<Allocator*>(self);
  if (bytes > kMemory - allocator->used) {
    allocator->refused = true;
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(bytes + kHead));
  if (block == nullptr) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = bytes;
  allocator->used += bytes;
  return block + kHead;
}

void Free(Jbig2Allocator* self, void* p) {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - kHead;
  reinterpret_cast<Allocator*>(self)->used -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

void* Reallocate(Jbig2Allocator* self, void* p, std::size_t bytes) {
  if (p == nullptr) return Allocate(self, bytes);
  auto* allocator = reinterpret_cast<Allocator*>(self);
  auto* block = static_cast<unsigned char*>(p) - kHead;
  const std::size_t before = *reinterpret_cast<std::size_t*>(block);
  if (bytes > before && bytes - before > kMemory - allocator->used) {
    allocator->refused = true;
    return nullptr;
  }
  auto* moved = static_cast<unsigned char*>(std::realloc(block, bytes + kHead));
  if (moved == nullptr) return nullptr;
  *reinterpret_cast<std::size_t*>(moved) = bytes;
  allocator->used = allocator->used - before + bytes;
  return moved + kHead;
}

// jbig2dec's first warning or error: every one tells of data it could not use.
struct Said {
  std::string first;
};

void Hear(void* data, const char* msg, Jbig2Severity severity, uint32_t) {
  auto& said = *static_cast<Said*>(data);
  if ((severity == JBIG2_SEVERITY_WARNING || severity == JBIG2_SEVERITY_FATAL) && said.first.empty()) {
    said.first = msg != nullptr ? msg : "an error";
  }
}

struct ContextFree {
  void operator()(Jbig2Ctx* ctx) const { jbig2_ctx_free(ctx); }
};
struct GlobalsFree {
  void operator()(Jbig2GlobalCtx* ctx) const { jbig2_global_ctx_free(ctx); }
};

void Check(const Said& said, const Allocator& allocator, std::string_view what) {
  if (allocator.refused) RaiseTooLargeToCheck(kSource, kFormat, "it needs more than " + std::to_string(kMemory >> 20) + " MiB");
  if (!said.first.empty()) RaiseBadImage(kSource, kFormat, std::string(what) + ": " + said.first);
}

}  // namespace

void CheckJbig2Data(std::span<const uint8_t> data, std::span<const uint8_t> globals,
                    const std::function<void(const Jbig2Size&)>& allow) {
  const Segments shared = globals.empty() ? Segments{} : WalkSegments(globals, "its JBIG2Globals");
  const Segments segments = WalkSegments(data, "its data");
  const std::optional<PageInfo>& info = segments.page;
  if (!info) RaiseBadImage(kSource, kFormat, "no page information");
  const bool heightKnown = info->height != kUnknownHeight;
  CheckDimensions(kSource, kFormat, info->width, heightKnown ? info->height : 1);
  if (heightKnown) allow({info->width, info->height});
  CheckMmrRegions(shared.mmr, "its JBIG2Globals");
  CheckMmrRegions(segments.mmr, "its data");

  Allocator allocator{{Allocate, Free, Reallocate}};
  Said said;
  std::unique_ptr<Jbig2GlobalCtx, GlobalsFree> sharedContext;
  if (!globals.empty()) {
    Jbig2Ctx* reader = jbig2_ctx_new(&allocator.base, JBIG2_OPTIONS_EMBEDDED, nullptr, Hear, &said);
    if (reader == nullptr) throw std::bad_alloc();
    const int status = jbig2_data_in(reader, globals.data(), globals.size());
    sharedContext.reset(jbig2_make_global_ctx(reader));
    if (status < 0 && said.first.empty()) said.first = "its segments do not read";
    Check(said, allocator, "its JBIG2Globals");
  }
  std::unique_ptr<Jbig2Ctx, ContextFree> reader(
      jbig2_ctx_new(&allocator.base, JBIG2_OPTIONS_EMBEDDED, sharedContext.get(), Hear, &said));
  if (!reader) throw std::bad_alloc();
  if (jbig2_data_in(reader.get(), data.data(), data.size()) < 0 && said.first.empty()) {
    said.first = "its segments do not read";
  }
  Check(said, allocator, "its data");
  // A PDF's JBIG2 data has no end-of-page segment: its end ends the page.
  Jbig2Image* page = jbig2_page_out(reader.get());
  if (page == nullptr) {
    jbig2_complete_page(reader.get());
    page = jbig2_page_out(reader.get());
  }
  Check(said, allocator, "its page");
  if (page == nullptr) RaiseBadImage(kSource, kFormat, "its data makes no page");
  const Jbig2Size made{page->width, page->height};
  jbig2_release_page(reader.get(), page);
  if (!heightKnown) {
    CheckDimensions(kSource, kFormat, made.width, made.height);
    allow(made);
  }
}

}  // namespace img
