#include "platform/http/response.h"

#include "platform/http/http_tokens.h"

namespace http {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

}  // namespace

void Response::Clear() {
  const std::size_t bound = body_.Bound();
  *this = Response();
  body_.SetBound(bound);
}

void Response::AddHeaderLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return;  // end of a header block

  if (line.starts_with("HTTP/")) {
    if (status_ >= 300 && status_ < 400) sawRedirect_ = true;
    lines_.clear();
    fields_.clear();
    body_.Clear();
    statusText_.clear();
    status_ = 0;
    // "HTTP/1.1 200 OK": version, code, reason (which may hold blanks).
    const std::size_t codeStart = line.find(' ');
    if (codeStart == std::string_view::npos) return;
    std::string_view rest = line.substr(codeStart + 1);
    const std::size_t codeEnd = rest.find(' ');
    const std::string_view code = rest.substr(0, codeEnd);
    int32_t value = 0;
    for (char c : code) {
      if (c < '0' || c > '9' || value > 99999) return;
      value = value * 10 + (c - '0');
    }
    status_ = value;
    if (codeEnd != std::string_view::npos) statusText_ = TrimBlanks(rest.substr(codeEnd + 1));
    return;
  }

  if ((line.front() == ' ' || line.front() == '\t') && !lines_.empty()) {
    // A folded continuation of the previous header.
    lines_.back() += ' ';
    lines_.back() += TrimBlanks(line);
    fields_.back().value += ' ';
    fields_.back().value += TrimBlanks(line);
    return;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  lines_.emplace_back(line);
  fields_.push_back({std::string(TrimBlanks(line.substr(0, colon))), std::string(TrimBlanks(line.substr(colon + 1)))});
}

bool Response::AddBody(const char* data, std::size_t size) {
  if (!body_.Started()) {
    // A transfer coding frames the body itself; a Content-Length beside it
    // says nothing (RFC 9112, 6.3).
    const std::string* length = Header("Transfer-Encoding") == nullptr ? Header("Content-Length") : nullptr;
    if (!body_.Start(HeaderList("Content-Encoding"), length != nullptr ? std::string_view(*length) : std::string_view())) {
      return false;
    }
  }
  return body_.Add(reinterpret_cast<const uint8_t*>(data), size);
}

std::string Response::AllHeaders() const {
  std::string all;
  for (const auto& line : lines_) {
    all += line;
    all += "\r\n";
  }
  all += "\r\n";
  return all;
}

const std::string* Response::Header(std::string_view name) const {
  for (const auto& field : fields_) {
    if (EqualsIgnoreCaseAscii(field.name, name)) return &field.value;
  }
  return nullptr;
}

std::string Response::HeaderList(std::string_view name) const {
  std::string list;
  for (const auto& field : fields_) {
    if (!EqualsIgnoreCaseAscii(field.name, name)) continue;
    if (!list.empty()) list += ", ";
    list += field.value;
  }
  return list;
}

}  // namespace http
