#include "tests/support/alloc/failing_xml_memory.h"

#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {
namespace {

std::size_t g_toPass = 0;
std::size_t g_refused = 0;
bool g_armed = false;

bool Refuse() {
  if (!g_armed) return false;
  if (g_toPass > 0) {
    --g_toPass;
    return false;
  }
  ++g_refused;
  return true;
}

void* Malloc(std::size_t size) { return Refuse() ? nullptr : std::malloc(size); }
void* Realloc(void* p, std::size_t size) { return Refuse() ? nullptr : std::realloc(p, size); }
char* Strdup(const char* s) {
  if (Refuse()) return nullptr;
  const std::size_t size = std::strlen(s) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, s, size);
  return copy;
}

struct Allocators {
  xmlFreeFunc free = nullptr;
  xmlMallocFunc malloc = nullptr;
  xmlReallocFunc realloc = nullptr;
  xmlStrdupFunc strdup = nullptr;
};
Allocators g_saved;

}  // namespace

FailingXmlMemory::FailingXmlMemory() {
  xmlMemGet(&g_saved.free, &g_saved.malloc, &g_saved.realloc, &g_saved.strdup);
  // Ours end in malloc and free as libxml2's do, so either frees the other's.
  xmlMemSetup(std::free, Malloc, Realloc, Strdup);
}

FailingXmlMemory::~FailingXmlMemory() {
  Disarm();
  xmlMemSetup(g_saved.free, g_saved.malloc, g_saved.realloc, g_saved.strdup);
}

void FailingXmlMemory::Arm(std::size_t after) {
  g_toPass = after;
  g_refused = 0;
  g_armed = true;
}

void FailingXmlMemory::Disarm() { g_armed = false; }

std::size_t FailingXmlMemory::Refused() const { return g_refused; }

}  // namespace testsupport
