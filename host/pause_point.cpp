#include "host/pause_point.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/interrupt_watch.h"

namespace brivo::host {

void PausePoint(std::string_view point) {
  const char* asked = std::getenv("BRIVO_PAUSE_AT");
  if (asked == nullptr) return;
  const std::string_view text(asked);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(0, colon) != point) return;
  const int before = InterruptWatch::SignalsTaken();
  const std::filesystem::path file(text.substr(colon + 1));
  // A line each: programs that share the file are counted.
  std::ofstream(file, std::ios::app) << point << "\n";
  std::error_code ignored;
  while (InterruptWatch::SignalsTaken() == before && std::filesystem::exists(file, ignored))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace brivo::host
