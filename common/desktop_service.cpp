#include "common/desktop_service.h"

#include <mutex>

namespace korm {
namespace {

std::mutex g_mutex;
std::shared_ptr<DesktopService> g_service;

}  // namespace

std::shared_ptr<DesktopService> CurrentDesktopService() {
  std::lock_guard lock(g_mutex);
  return g_service;
}

void SetDesktopService(std::shared_ptr<DesktopService> service) {
  std::lock_guard lock(g_mutex);
  g_service = std::move(service);
}

}  // namespace korm
