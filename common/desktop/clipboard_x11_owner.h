#pragma once
// The process's side of the X clipboard: a thread with its own connection
// and a hidden window that owns the CLIPBOARD selection while the process
// offers something, and answers other programs' requests for it (an offer
// larger than the server's core request size in pieces, by the incremental
// transfer of the X clipboard conventions). X keeps no
// clipboard data itself: what this process offers lasts until another
// program takes the clipboard or the process ends.

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korm::x11 {

// Target name and bytes, in the order offered.
using Offer = std::vector<std::pair<std::string, std::string>>;

class ClipboardOwner {
 public:
  // The process's owner, started on first use; nullptr when no X server can be reached.
  static ClipboardOwner* Instance();
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  // Takes the clipboard with these targets; an empty offer leaves the
  // clipboard with no owner. False when the clipboard could not be taken.
  bool Put(Offer offer);

 private:
  class Impl;
  explicit ClipboardOwner(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korm::x11
