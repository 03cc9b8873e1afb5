/*
 * Loads a page from an HTTP address, a file address or a local path, decodes its text and puts it
 * into a fresh document whose clicks lead back into the same loading. Loading and showing are
 * separate steps, so a load that fails leaves the page shown before, with its address and count,
 * as it was. Each failure is both recorded for a later question and thrown on to the caller.
 */
#include "host/list_browser.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "engine/runtime/content_coding.h"
#include "host/host_texts.h"
#include "platform/com/error.h"
#include "platform/http/charset.h"
#include "platform/http/errors.h"
#include "platform/http/request.h"
#include "platform/http/transfer_control.h"

namespace brivo::host {
namespace {

constexpr char kFileScheme[] = "file://";

bool Unreserved(unsigned char c) { return std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~'; }

// A "%" without two hex digits after it is kept as it stands: "a%20b" gives "a b", while "100%"
// comes back unchanged.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  // Cleared first so that an older error is not told as the reason; where opening sets none, EIO
  // stands in.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(HostText("Host_CannotReadPage", {path, SystemReason(errno != 0 ? errno : EIO)}));
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The request's own sentence in the run's language, as a case's download
// says it; the transport's words after it stay as they came.
std::string TransportReason(const std::string& text) {
  const int32_t code = http::LastTransportFailureCode();
  const std::string english = code == 0 ? std::string() : http::WinHttpErrorText(code);
  // Only the leading English sentence is exchanged, and what follows it is appended untouched.
  // With no failure code, or a text that begins otherwise, the text is returned whole.
  if (english.empty() || !text.starts_with(english)) return text;
  return HostText("Net_" + std::to_string(code)) + text.substr(english.size());
}

// A page the site answered with another status than 200.
class PageAnswered : public std::runtime_error {
 public:
  // The status is kept apart from the full sentence, as "404 Not Found", because the recorded
  // failure already carries the address.
  PageAnswered(const std::string& url, const std::string& code, const std::string& text)
      : std::runtime_error(HostText("Host_PageAnswered", {url, code, text})), status_(code + " " + text) {}
  const std::string& status() const { return status_; }

 private:
  std::string status_;
};

}  // namespace

std::string PageBrowser::FileUrl(const std::string& path) {
  const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  std::string url = kFileScheme;
  for (const unsigned char c : absolute) {
    if (Unreserved(c)) {
      url += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      url += '%';
      // Works byte by byte, so a character of several UTF-8 bytes becomes several escapes. A
      // space, 0x20, gives the digits 2 and 0, thus "%20".
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

void PageBrowser::Navigate(const std::string& url) {
  try {
    // PageAnswered is a std::exception too, so its handler has to come before the general one,
    // which would record the whole sentence with the address in it.
    Load(url);
  } catch (const PageAnswered& e) {
    failure_ = PageFailure{url, HostText("Host_PageAnsweredStatus", {e.status()})};
    throw;
  } catch (const com::ComError& e) {
    const std::string reason = TransportReason(e.Description());
    failure_ = PageFailure{url, reason};
    // Thrown anew so that the caller gets the translated reason, with number and source unchanged.
    throw com::ComError(e.Number(), e.Source(), reason);
  } catch (const std::exception& e) {
    failure_ = PageFailure{url, e.what()};
    throw;
  }
}

void PageBrowser::Load(const std::string& url) {
  if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
    http::Request request;
    if (!proxy_.empty()) request.SetProxy(http::kProxyNamed, proxy_);
    if (timeouts_) request.SetTimeouts(timeouts_->resolveMs, timeouts_->connectMs, timeouts_->sendMs, timeouts_->receiveMs);
    request.Open("GET", url);
    request.Send();
    if (request.Status() != 200) throw PageAnswered(url, std::to_string(request.Status()), request.StatusText());
    // A body refused where it was received is no page, and says why.
    if (const http::BodyFault& fault = request.ResponseBodyFault()) throw std::runtime_error(modGZip::FaultText(fault));
    Show(request.ResponseText(), url);
    return;
  }
  const bool fileUrl = url.rfind(kFileScheme, 0) == 0;
  // Only a file address is decoded. A plain path is used literally, so a file whose name contains
  // "%20" is still found.
  const std::string path = fileUrl ? PercentDecode(url.substr(std::string(kFileScheme).size())) : url;
  // Without a content type the page's own meta tag names its charset.
  Show(http::ResponseTextOf(ReadFile(path), "text/html"), fileUrl ? url : FileUrl(path));
}

void PageBrowser::ShowSaved(const std::string& path, const std::string& address) {
  Show(http::ResponseTextOf(ReadFile(path), "text/html"), address);
}

void PageBrowser::Show(const std::string& text, const std::string& url) {
  // A new document for each page, so nothing of the previous one remains; the click handler must
  // therefore be set again below.
  document_ = html::Document();
  document_.Write(text, url);
  url_ = url;
  ++loads_;
  document_.SetClickHandler([this](const html::Node& element) {
    // A click on an image inside a link follows the link.
    for (std::optional<html::Node> e = element; e; e = e->ParentElement()) {
      // An element without a target passes the click to its parent; when no ancestor has one, the
      // click does nothing.
      const std::string target = e->Href();
      if (!target.empty()) {
        Navigate(target);
        return;
      }
    }
  });
}

}  // namespace brivo::host
