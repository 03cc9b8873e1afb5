#pragma once
// An HTML document with the classic browser's object model, over libxml2's
// HTML parser. A document is written from text that is already decoded to
// UTF-8 (a meta charset in it is ignored), together with its address, which
// resolves the links. Nothing is fetched and no script runs: frames get their
// pages from the caller, script globals are read from the page text.
//
// A Document is a handle: copies share one document, as references to the
// browser's document object did. Writing replaces its page; node handles
// taken before keep the page they came from. One thread at a time.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/html/node.h"
#include "platform/html/script_value.h"
#include "platform/html/window.h"

namespace html {

namespace detail {
struct DocumentState;
}  // namespace detail

inline constexpr std::string_view kBlankUrl = "about:blank";

class Document {
 public:
  // An empty page (HTML, HEAD, BODY) at "about:blank".
  Document();

  // Open, write and close in one: the page becomes `html`, at address `url`.
  void Write(std::string_view html, std::string_view url = kBlankUrl);
  const std::string& URL() const noexcept;

  std::optional<Node> DocumentElement() const;
  // The first element in document order whose id, or whose name, is `id`
  // (ASCII letters without regard to case), as the classic browser matched.
  std::optional<Node> GetElementById(std::string_view id) const;
  // Elements by tag name without regard to case ("*" for all), document order.
  NodeList GetElementsByTagName(std::string_view tag_name) const;
  // Elements whose name attribute is exactly `name`, document order.
  NodeList GetElementsByName(std::string_view name) const;

  // The windows of the page's FRAME and IFRAME elements.
  FrameList Frames() const;
  // Gives a frame element of this page the page that the caller loaded for
  // it. Raises 5 when the element is not a FRAME or IFRAME of this page, or
  // when the frame's page would contain this one.
  void AttachFrameDocument(const Node& frame_element, const Document& frame_document);

  // A global of the page's scripts as the page's script computes it on load
  // (script_globals.h); raises 438 when the page gives no such global, or
  // none whose value can be known from the page text.
  ScriptValue GetScriptGlobal(std::string_view name) const;

  // Documents of the host's browser: the handler behind Node::Click(). Kept
  // across Write. The handler must not hold this document (it would keep
  // itself alive).
  void SetClickHandler(std::function<void(const Node&)> handler);

  friend bool operator==(const Document& a, const Document& b) noexcept { return a.state_ == b.state_; }

 private:
  friend struct detail::NodeAccess;
  explicit Document(std::shared_ptr<detail::DocumentState> state) noexcept : state_(std::move(state)) {}

  std::shared_ptr<detail::DocumentState> state_;
};

}  // namespace html
