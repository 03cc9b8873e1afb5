#pragma once
// Reads what the owner of the X clipboard offers, over a connection of its
// own for the one call. Every answer is awaited for a bounded time, so an
// owner that does not answer makes the read fail instead of hanging.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korm::x11 {

class Connection;

class ClipboardReader {
 public:
  // nullptr when no X server can be reached.
  static std::unique_ptr<ClipboardReader> Open(std::chrono::milliseconds answerTime = std::chrono::seconds(5));
  ~ClipboardReader();
  ClipboardReader(const ClipboardReader&) = delete;
  ClipboardReader& operator=(const ClipboardReader&) = delete;

  // The target names offered; nothing when the clipboard has no owner or it did not answer.
  std::optional<std::vector<std::string>> Targets();
  // The bytes of one target; nothing when the owner refused it or did not answer.
  std::optional<std::string> Read(const std::string& target);

 private:
  ClipboardReader(std::unique_ptr<Connection> connection, std::chrono::milliseconds answerTime);
  std::optional<std::string> Convert(unsigned long target, unsigned long* type);
  bool WaitFor(int eventType, void* event);

  std::unique_ptr<Connection> connection_;
  std::chrono::milliseconds answerTime_;
  unsigned long window_ = 0;
  unsigned long clipboard_ = 0;
  unsigned long property_ = 0;
};

}  // namespace korm::x11
