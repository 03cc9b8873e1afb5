#include "platform/xml/libxml_memory.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace xml {
namespace {

// Enough for a parse that no longer builds to read a large page to its end:
// what it still takes is its names and the parser's own stacks.
constexpr std::size_t kReserveSize = std::size_t{8} << 20;
constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kHeader = 2 * kAlign;

// A stack of blocks: a block freed on top is taken back at once, with the
// freed ones below it; one freed below a block still held waits for it.
class Reserve {
 public:
  bool Holds(const void* p) const noexcept {
    const auto* b = static_cast<const unsigned char*>(p);
    return b >= bytes_ && b < bytes_ + kReserveSize;
  }

  void* Take(std::size_t size) noexcept {
    const std::size_t rounded = Rounded(size);
    if (rounded == 0) return nullptr;
    const std::lock_guard lock(mutex_);
    if (rounded > kReserveSize - kHeader || top_ > kReserveSize - kHeader - rounded) return nullptr;
    Write(top_, Header{rounded, last_});
    last_ = top_;
    top_ += kHeader + rounded;
    return bytes_ + last_ + kHeader;
  }

  // The top block grown or shrunk where it is; nullptr when it is not the
  // top block or there is no room.
  void* Resize(void* p, std::size_t size) noexcept {
    const std::size_t rounded = Rounded(size);
    if (rounded == 0) return nullptr;
    const std::lock_guard lock(mutex_);
    const std::size_t start = StartOf(p);
    if (start != last_ || rounded > kReserveSize - kHeader - start) return nullptr;
    Header header = Read(start);
    header.size = rounded;
    Write(start, header);
    top_ = start + kHeader + rounded;
    return p;
  }

  void Give(void* p) noexcept {
    const std::lock_guard lock(mutex_);
    const std::size_t start = StartOf(p);
    Header header = Read(start);
    header.freed = true;
    Write(start, header);
    while (last_ != kNone && Read(last_).freed) {
      top_ = last_;
      last_ = Read(last_).below;
    }
  }

  std::size_t SizeOf(const void* p) const noexcept { return Read(StartOf(p)).size; }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  struct Header {
    std::size_t size = 0;
    std::size_t below = kNone;  // where the block below starts
    bool freed = false;
  };
  static_assert(sizeof(Header) <= kHeader);

  static std::size_t Rounded(std::size_t size) noexcept {
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + kAlign - 1) / kAlign * kAlign;
    return rounded < size ? 0 : rounded;
  }
  std::size_t StartOf(const void* p) const noexcept {
    return static_cast<std::size_t>(static_cast<const unsigned char*>(p) - bytes_) - kHeader;
  }
  Header Read(std::size_t start) const noexcept {
    Header header;
    std::memcpy(&header, bytes_ + start, sizeof header);
    return header;
  }
  void Write(std::size_t start, const Header& header) noexcept { std::memcpy(bytes_ + start, &header, sizeof header); }

  std::mutex mutex_;
  std::size_t top_ = 0;
  std::size_t last_ = kNone;  // where the top block starts
  alignas(kAlign) unsigned char bytes_[kReserveSize] = {};
};

Reserve g_reserve;
LibxmlHeap g_heap{std::malloc, std::realloc, std::free};

// The parse this thread is in, if any, and whether it ran short.
thread_local xmlParserCtxt* t_parse = nullptr;
thread_local bool t_ranShort = false;

void* FromReserve(std::size_t size) noexcept {
  if (t_parse == nullptr) return nullptr;
  t_ranShort = true;
  // Nothing more is built: what is left to read takes little.
  t_parse->disableSAX = 1;
  return g_reserve.Take(size);
}

void* Malloc(std::size_t size) {
  if (void* p = g_heap.malloc(size)) return p;
  return FromReserve(size);
}

void Free(void* p) {
  if (p == nullptr) return;
  if (g_reserve.Holds(p)) {
    g_reserve.Give(p);
  } else {
    g_heap.free(p);
  }
}

// Moves a block to a new one of `size`, keeping what fits.
void* Move(void* p, std::size_t oldSize, std::size_t size) {
  void* moved = Malloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, p, std::min(oldSize, size));
  Free(p);
  return moved;
}

void* Realloc(void* p, std::size_t size) {
  if (p == nullptr) return Malloc(size);
  if (g_reserve.Holds(p)) {
    // A buffer that grows bit by bit grows where it is.
    if (void* resized = g_reserve.Resize(p, size)) return resized;
    return Move(p, g_reserve.SizeOf(p), size);
  }
  if (void* grown = g_heap.realloc(p, size)) return grown;
  if (t_parse == nullptr) return nullptr;
  return Move(p, malloc_usable_size(p), size);
}

char* Strdup(const char* s) {
  const std::size_t size = std::strlen(s) + 1;
  auto* copy = static_cast<char*>(Malloc(size));
  if (copy != nullptr) std::memcpy(copy, s, size);
  return copy;
}

}  // namespace

void StartLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlMemSetup(Free, Malloc, Realloc, Strdup);
    xmlInitParser();
  });
}

ParseReserve::ParseReserve(xmlParserCtxt* ctxt) noexcept : outer_(t_parse), outerRanShort_(t_ranShort) {
  t_parse = ctxt;
  t_ranShort = false;
}

ParseReserve::~ParseReserve() {
  // The thread's copy of the parse's last error would hold its blocks of
  // the reserve, and every block above them, until the thread's next error.
  if (t_ranShort) xmlResetLastError();
  t_parse = outer_;
  t_ranShort = outerRanShort_ || t_ranShort;
}

bool ParseReserve::RanShort() const noexcept { return t_ranShort; }

LibxmlHeap SwapLibxmlHeap(LibxmlHeap heap) noexcept {
  const LibxmlHeap previous = g_heap;
  g_heap = heap;
  return previous;
}

}  // namespace xml
