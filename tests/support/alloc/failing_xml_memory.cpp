#include "tests/support/alloc/failing_xml_memory.h"

#include <cstdlib>

#include "platform/xml/libxml_memory.h"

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

xml::LibxmlHeap g_saved{};

}  // namespace

FailingXmlMemory::FailingXmlMemory() {
  xml::StartLibxml();
  // Ours end in malloc and free as the heap's do, so either frees the other's.
  g_saved = xml::SwapLibxmlHeap({Malloc, Realloc, std::free});
}

FailingXmlMemory::~FailingXmlMemory() {
  Disarm();
  xml::SwapLibxmlHeap(g_saved);
}

void FailingXmlMemory::Arm(std::size_t after) {
  g_toPass = after;
  g_refused = 0;
  g_armed = true;
}

void FailingXmlMemory::Disarm() { g_armed = false; }

std::size_t FailingXmlMemory::Refused() const { return g_refused; }

}  // namespace testsupport
