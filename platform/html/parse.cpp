#include "platform/html/parse.h"

#include <libxml/HTMLtree.h>

#include <climits>
#include <memory>
#include <new>
#include <string>

#include "platform/com/error.h"
#include "platform/html/dom.h"
#include "platform/html/legacy_entities.h"
#include "platform/html/normalize.h"
#include "platform/xml/libxml_errors.h"
#include "platform/xml/libxml_memory.h"

namespace html::detail {
namespace {

constexpr int kOptions = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                         HTML_PARSE_IGNORE_ENC | HTML_PARSE_NODEFDTD;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsContinuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at s[i] (not NUL); 0 when invalid.
std::size_t SequenceLength(std::string_view s, std::size_t i) noexcept {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  if (c == 0) return 0;
  if (c < 0x80) return 1;
  const std::size_t left = s.size() - i;
  if (c >= 0xC2 && c <= 0xDF) return (left >= 2 && IsContinuation(at(i + 1))) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !IsContinuation(at(i + 1)) || !IsContinuation(at(i + 2))) return 0;
    if (c == 0xE0 && at(i + 1) < 0xA0) return 0;  // overlong
    if (c == 0xED && at(i + 1) > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !IsContinuation(at(i + 1)) || !IsContinuation(at(i + 2)) || !IsContinuation(at(i + 3))) return 0;
    if (c == 0xF0 && at(i + 1) < 0x90) return 0;  // overlong
    if (c == 0xF4 && at(i + 1) > 0x8F) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// The text itself when it is valid UTF-8 without NUL (the usual case), else
// a repaired copy in `storage`.
std::string_view ValidUtf8(std::string_view s, std::string& storage) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = SequenceLength(s, i);
    if (n == 0) break;
    i += n;
  }
  if (i == s.size()) return s;
  storage.reserve(s.size() + 16);
  storage.assign(s.substr(0, i));
  while (i < s.size()) {
    const std::size_t n = SequenceLength(s, i);
    if (n == 0) {
      storage += kReplacement;
      ++i;
    } else {
      storage.append(s.substr(i, n));
      i += n;
    }
  }
  return storage;
}

// Parsing reports nothing: recovery is the rule for fetched pages. Errors
// that bypass the parser's options are dropped while this thread parses.
void IgnoreError(void*, xmlError*) {}
void IgnoreGenericError(void*, const char*, ...) {}

struct ParserDeleter {
  void operator()(htmlParserCtxtPtr ctxt) const noexcept { htmlFreeParserCtxt(ctxt); }
};

// Parses the text; with `forms`, notes the controls that stand outside their
// form's element there. A parse that ran short of memory is not a page.
DocPtr Read(std::string_view text, FormControls* forms) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    com::Raise(com::kErrOverflow, "html.Document.write", "The page is too large");
  }
  xml::StartLibxml();
  const std::unique_ptr<htmlParserCtxt, ParserDeleter> ctxt(htmlNewParserCtxt());
  if (!ctxt) throw std::bad_alloc();
  const auto read = [&] {
    const xml::ScopedGenericErrors quiet(nullptr, &IgnoreGenericError);
    const xml::ParseReserve reserve(ctxt.get());
    DocPtr doc(htmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", kOptions));
    if (reserve.RanShort()) throw std::bad_alloc();
    return doc;
  };
  if (forms == nullptr) {
    const xml::ScopedStructuredErrors silence(nullptr, &IgnoreError);
    return read();
  }
  FormControlWatch watch(ctxt.get());
  DocPtr doc = read();
  *forms = watch.Take();
  return doc;
}

// HTML with an empty HEAD and BODY: what the parser makes of an empty page.
DocPtr EmptyPage() {
  DocPtr doc(htmlNewDocNoDtD(nullptr, nullptr));
  if (!doc) throw std::bad_alloc();
  xmlNode* html = NewElement(doc.get(), "html");
  xmlDocSetRootElement(doc.get(), html);
  for (const char* part : {"head", "body"}) xmlAddChild(html, NewElement(doc.get(), part));
  return doc;
}

bool IsAllBlank(std::string_view s) noexcept {
  for (const char c : s) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

// Text before the first tag would get an implied paragraph from libxml2; the
// classic browser put it straight into the BODY.
bool StartsWithText(std::string_view s) noexcept {
  for (const char c : s) {
    if (!IsBlank(c)) return c != '<';
  }
  return false;
}

}  // namespace

ParsedPage ParsePage(std::string_view html) {
  if (html.substr(0, 3) == "\xEF\xBB\xBF") html.remove_prefix(3);
  if (IsAllBlank(html)) return ParsedPage{EmptyPage(), nullptr, {}};
  std::string storage;
  std::string completed;
  std::string_view text = CompleteLegacyEntities(ValidUtf8(html, storage), completed);
  std::string prefixed;
  if (StartsWithText(text)) {
    prefixed.reserve(text.size() + 6);
    prefixed.append("<body>").append(text);
    text = prefixed;
  }
  FormControls forms;
  DocPtr doc = Read(text, &forms);
  if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
    doc = EmptyPage();
    forms.clear();
  }
  OwnedNodeList dropped = NormalizeTree(xmlDocGetRootElement(doc.get()));
  return ParsedPage{std::move(doc), std::move(dropped), std::move(forms)};
}

ParsedPage ParseFragment(std::string_view html) {
  std::string storage;
  std::string completed;
  const std::string_view text = CompleteLegacyEntities(ValidUtf8(html, storage), completed);
  std::string wrapped;
  wrapped.reserve(text.size() + 12);
  wrapped.append("<html><body>").append(text);
  DocPtr doc = Read(wrapped, nullptr);
  if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) doc = EmptyPage();
  OwnedNodeList dropped = NormalizeTree(xmlDocGetRootElement(doc.get()));
  return ParsedPage{std::move(doc), std::move(dropped), {}};
}

xmlNode* FragmentBody(xmlDoc* fragment) {
  xmlNode* root = xmlDocGetRootElement(fragment);
  if (root == nullptr) return nullptr;
  for (xmlNode* c = root->children; c != nullptr; c = c->next) {
    if (IsElementNamed(c, "body")) return c;
  }
  return nullptr;
}

}  // namespace html::detail
