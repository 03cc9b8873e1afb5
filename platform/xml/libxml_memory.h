#pragma once
// libxml2's allocations. libxml2 2.9's HTML parser can loop for ever when an
// allocation fails at some points of a parse (a name it could not keep is
// never stepped over), so a parse never sees one fail: the allocation is
// served from a reserve kept for it, the parse goes on to its end without
// building, and its caller is told afterwards that the parse ran short.

#include <libxml/parser.h>

#include <cstddef>

namespace xml {

// Starts libxml2 once per process, on these allocators; every entry point
// that uses libxml2 calls it first.
void StartLibxml();

// While one lives, an allocation of this thread that the heap refuses is
// served from the reserve and the parse of `ctxt` stops building; RanShort()
// then tells that the parse's result is not to be used.
class ParseReserve {
 public:
  explicit ParseReserve(xmlParserCtxt* ctxt) noexcept;
  ~ParseReserve();
  ParseReserve(const ParseReserve&) = delete;
  ParseReserve& operator=(const ParseReserve&) = delete;

  bool RanShort() const noexcept;

 private:
  xmlParserCtxt* outer_;
  bool outerRanShort_;
};

// The heap the allocators draw from, below the reserve. A test puts one in
// that fails on purpose; blocks of either must be freeable by the other.
struct LibxmlHeap {
  void* (*malloc)(std::size_t);
  void* (*realloc)(void*, std::size_t);
  void (*free)(void*);
};
LibxmlHeap SwapLibxmlHeap(LibxmlHeap heap) noexcept;

}  // namespace xml
