#pragma once
// The attachment registry of one thread: decimal-keyed entries, where
// storing 0 removes an entry.
//   <hwnd>              the window's previous procedure
//   C<hwnd>             attachments of the window over all its messages
//   <hwnd>#<msg>C       objects attached to that message
//   <hwnd>#<msg>#<pos>  the object at that position (from 1)

#include <cstdint>
#include <map>
#include <string>

namespace korm::modSubclass {

class Registry {
 public:
  static Registry& ForThread();

  intptr_t Get(const std::string& key) const;
  void Set(const std::string& key, intptr_t value);
  std::size_t Size() const { return entries_.size(); }
  // Drops every per-message entry of the window.
  void DropMessages(int32_t hwnd);

  static std::string WindowKey(int32_t hwnd) { return std::to_string(hwnd); }
  static std::string CountKey(int32_t hwnd) { return "C" + std::to_string(hwnd); }
  static std::string MessageCountKey(int32_t hwnd, int32_t msg) {
    return std::to_string(hwnd) + "#" + std::to_string(msg) + "C";
  }
  static std::string ObjectKey(int32_t hwnd, int32_t msg, intptr_t pos) {
    return std::to_string(hwnd) + "#" + std::to_string(msg) + "#" + std::to_string(pos);
  }

 private:
  std::map<std::string, intptr_t> entries_;
};

}  // namespace korm::modSubclass
