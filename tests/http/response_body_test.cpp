// A reply's body as curl hands it over, piece by piece: held once, in room
// its Content-Length sized, and a length that lies neither takes more room
// than the bound nor fails the reply.

#include "platform/http/response.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/alloc/failing_allocations.h"

namespace {

constexpr std::size_t kPiece = 16384;  // what curl hands over at a time

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
  return bytes;
}

http::Response Head(const std::optional<std::string>& contentLength) {
  http::Response r;
  r.AddHeaderLine("HTTP/1.1 200 OK\r\n");
  r.AddHeaderLine("Content-Type: application/pdf\r\n");
  if (contentLength) r.AddHeaderLine("Content-Length: " + *contentLength + "\r\n");
  r.AddHeaderLine("\r\n");
  return r;
}

// Feeds body as curl does; true when the bytes never moved after the first
// piece (no regrowth, so no copy).
bool Feed(http::Response& r, const std::string& body) {
  const uint8_t* first = nullptr;
  bool stayed = true;
  for (std::size_t at = 0; at < body.size(); at += kPiece) {
    r.AddBody(body.data() + at, std::min(kPiece, body.size() - at));
    if (first == nullptr) first = r.Body().data();
    stayed = stayed && r.Body().data() == first;
  }
  return stayed;
}

std::string Held(const http::Response& r) { return std::string(r.Body().begin(), r.Body().end()); }

TEST(ResponseBody, ASaidLengthSizesTheBodyOnceAndALieIsBounded) {
  struct Case {
    const char* name;
    std::optional<std::string> contentLength;
    std::size_t size;
    bool heldOnce;  // the body never moved while it came
  };
  const std::vector<Case> cases = {
      {"length as sent", "3000000", 3000000, true},
      {"no length", std::nullopt, 3000000, false},
      {"a length that is no number", "3000000x", 3000000, false},
      {"a length below the body (chunked, so curl took none)", "1000", 3000000, false},
      {"a length far above the body, within the bound", "209715200", 70000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http::Response r = Head(c.contentLength);
    const std::string body = Pattern(c.size);
    const bool stayed = Feed(r, body);
    if (c.heldOnce) {
      EXPECT_TRUE(stayed);
    }
    EXPECT_LE(r.Body().capacity(), std::max(http::kBodyReserveBound, 2 * c.size));
    r.FinishBody();
    EXPECT_EQ(Held(r), body);
    // Room a lie set aside is given back once the reply is in.
    EXPECT_LT(r.Body().capacity(), 2 * c.size + kPiece);
  }
}

TEST(ResponseBody, ALengthWhoseRoomIsNotThereStillTakesTheReply) {
  http::Response r = Head(std::to_string(std::size_t{40} << 20));
  const std::string body = Pattern(200000);
  // Only the room set aside for the length is that large: it fails, the
  // body grows as it comes.
  testsupport::FailNextAllocations(1, 0, std::size_t{32} << 20);
  Feed(r, body);
  const std::size_t failed = testsupport::FailedAllocations();
  testsupport::FailNextAllocations(0);
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(Held(r), body);
}

TEST(ResponseBody, ATakenBodyIsHeldNoMore) {
  http::Response r = Head("70000");
  const std::string body = Pattern(70000);
  Feed(r, body);
  const uint8_t* where = r.Body().data();
  const std::vector<uint8_t> taken = r.TakeBody();
  EXPECT_EQ(taken.data(), where);  // moved, not copied
  EXPECT_EQ(std::string(taken.begin(), taken.end()), body);
  EXPECT_TRUE(r.Body().empty());
  EXPECT_EQ(r.Status(), 200);
}

}  // namespace
