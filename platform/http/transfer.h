#pragma once
// Runs one prepared transfer and enforces the send and receive time-outs.
// curl has no per-phase inactivity limits of millisecond grain, so the loop
// here watches the byte counters itself.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace http {

struct PhaseTimeouts {
  int32_t sendMs = 0;     // while the request body goes out; <= 0: none
  int32_t receiveMs = 0;  // while waiting for and reading the reply; <= 0: none
};

// A reply may take its receive time-out once for every this many bytes
// received (and once before the first): a server that sends a few bytes
// just often enough to restart the time-out cannot hold a request for
// longer than about that time-out, while a large reply at any usable rate
// has all the time it needs.
inline constexpr std::size_t kReplyBytesPerReceiveTimeout = 64 * 1024;

// How long a reply of `bytes` received so far may have taken since its
// receive phase began; receiveMs <= 0: no bound (max()).
std::chrono::milliseconds ReplyAllowance(int32_t receiveMs, std::size_t bytes);

// Performs `easy` on `multi` (which holds no other handle) and returns curl's
// result, or CURLE_OPERATION_TIMEDOUT when, once connected, nothing moved for
// longer than the time-out of the phase under way, or the reply took longer
// than its ReplyAllowance; in that case `whyEnded` (when given) receives the
// words that name the bound. `bodySize` is the size of the request body.
CURLcode RunTransfer(CURLM* multi, CURL* easy, std::size_t bodySize, const PhaseTimeouts& timeouts,
                     std::string* whyEnded = nullptr);

}  // namespace http
