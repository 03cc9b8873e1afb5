/*
 * Builds canned replies, turns them into HTTP/1.1 bytes and parses request heads into records. A
 * reply starts from a static maker and is refined by chained setters that return the same object.
 * FormatReply uses only status, headers, body and gzip; gate, delay, trickle, fault and raw are
 * stored for the sender to act on. A Gate is shared between the thread that opens it and those
 * waiting on it.
 */
#include "tests/support/fixture_http.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {

// Folds ASCII letters only, whatever the locale. The sizes are compared first because std::equal
// reads as many characters of b as a has.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool HasHeader(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return EqualsIgnoreCase(h.first, name); });
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (EqualsIgnoreCase(n, name)) return v;
  }
  // An absent header and one with an empty value look alike here; HeaderCount tells them apart.
  return {};
}

std::size_t RecordedRequest::HeaderCount(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return EqualsIgnoreCase(h.first, name); }));
}

void Gate::Open() {
  {
    // Setting the flag under the lock keeps a waiter from missing it between its check and its
    // sleep. Nothing closes the gate again, so later waits return at once.
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

bool Gate::Wait(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // Returns the predicate's last value, so a gate already open gives true even when a stop was
  // requested.
  return opened_.wait(lock, stop, [&] { return open_; });
}

Reply Reply::Ok(std::string body, std::string contentType) {
  Reply r;
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", std::move(contentType));
  return r;
}

Reply Reply::WithStatus(int status, std::string statusText, std::string body) {
  Reply r;
  r.status = status;
  r.statusText = std::move(statusText);
  r.body = std::move(body);
  return r;
}

Reply Reply::Redirect(std::string location, int status, std::string statusText) {
  Reply r = WithStatus(status, std::move(statusText));
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

Reply Reply::Raw(std::string bytes) {
  Reply r;
  r.raw = std::move(bytes);
  return r;
}

Reply Reply::Failing(Fault fault) {
  // The body is large enough to be cut: kResetMidBody sends 2048 of its 4096 bytes.
  Reply r = Ok(std::string(4096, 'x'), "text/plain");
  r.fault = fault;
  return r;
}

Reply& Reply::Header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

Reply& Reply::SetCookie(std::string cookie) { return Header("Set-Cookie", std::move(cookie)); }

Reply& Reply::Gzip() {
  gzip = true;
  return *this;
}

Reply& Reply::Trickled(std::size_t bytes, std::chrono::milliseconds every, bool headToo) {
  // Zero becomes one, because a sender that advances by this count would otherwise never reach the
  // end.
  trickle = Trickle{bytes == 0 ? 1 : bytes, every, headToo};
  return *this;
}

Reply& Reply::Delay(std::chrono::milliseconds pause) {
  delay = pause;
  return *this;
}

Reply& Reply::WaitFor(std::shared_ptr<Gate> g) {
  gate = std::move(g);
  return *this;
}

namespace {

// windowBits also picks the wrapper: with MAX_WBITS at 15, 31 gives gzip, 15 gives zlib and -15
// gives bare deflate.
std::string Deflated(std::string_view bytes, int windowBits) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound is the worst case for this stream, so one Z_FINISH call can write everything;
  // total_out then trims the string to the bytes really written.
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  // Checked after deflateEnd, so the zlib state is released before the throw.
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace

std::string GzipBytes(std::string_view bytes) { return Deflated(bytes, 16 + MAX_WBITS); }
std::string ZlibBytes(std::string_view bytes) { return Deflated(bytes, MAX_WBITS); }
std::string RawDeflateBytes(std::string_view bytes) { return Deflated(bytes, -MAX_WBITS); }

std::string FormatReply(const Reply& reply, bool forHead) {
  // Encoded before the headers are written, since Content-Length must count the bytes sent, not
  // the plain ones.
  const std::string body = reply.gzip ? GzipBytes(reply.body) : reply.body;
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.statusText + "\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  if (reply.gzip && !HasHeader(reply.headers, "Content-Encoding")) out += "Content-Encoding: gzip\r\n";
  // A length given by the test is kept even when it differs from the body's.
  if (!HasHeader(reply.headers, "Content-Length")) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "\r\n";
  // The length above still describes the body that a GET would have brought.
  if (!forHead) out += body;
  return out;
}

std::optional<RecordedRequest> ParseRequestHead(std::string_view head) {
  RecordedRequest request;
  std::size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  // Splitting at the first and last space keeps spaces inside the target: "GET /a b HTTP/1.1"
  // gives "/a b". A line with one space has sp1 equal to sp2 and is refused.
  const std::size_t sp1 = requestLine.find(' ');
  const std::size_t sp2 = requestLine.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1 || !requestLine.substr(sp2 + 1).starts_with("HTTP/1.")) {
    return std::nullopt;
  }
  request.method = requestLine.substr(0, sp1);
  request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);

  // Absolute form (through a proxy): the path starts after the authority.
  std::string_view pathAndQuery = request.target;
  if (const std::size_t scheme = pathAndQuery.find("://"); scheme != std::string_view::npos && pathAndQuery[0] != '/') {
    const std::size_t slash = pathAndQuery.find('/', scheme + 3);
    pathAndQuery = slash == std::string_view::npos ? std::string_view("/") : pathAndQuery.substr(slash);
  }
  const std::size_t question = pathAndQuery.find('?');
  request.path = pathAndQuery.substr(0, question);
  if (question != std::string_view::npos) request.query = pathAndQuery.substr(question + 1);

  // Each round takes the text between two line ends; the last header has none after it, so lineEnd
  // becomes npos and the loop stops. Repeated headers stay separate entries, and a line without a
  // colon rejects the whole head.
  while (lineEnd != std::string_view::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
  }
  return request;
}

}  // namespace testsupport
