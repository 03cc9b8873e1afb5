#include "platform/html/form_controls.h"

#include <cstring>

#include "platform/html/dom.h"
#include "platform/html/element_kinds.h"

namespace html::detail {
namespace {

bool IsControl(std::string_view name) {
  return name == "input" || name == "select" || name == "textarea" || name == "button";
}

char Lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

FormControlWatch* WatchOf(void* ctx) {
  return static_cast<FormControlWatch*>(static_cast<htmlParserCtxtPtr>(ctx)->_private);
}

}  // namespace

FormControlWatch::FormControlWatch(htmlParserCtxtPtr ctxt)
    : ctxt_(ctxt),
      start_(ctxt->sax->startElement),
      end_(ctxt->sax->endElement),
      // Parsing reports nothing else: recovery is the rule for fetched pages.
      errors_(this, &OnError) {
  ctxt_->_private = this;
  ctxt_->sax->startElement = &StartElement;
  ctxt_->sax->endElement = &EndElement;
}

FormControlWatch::~FormControlWatch() {
  ctxt_->sax->startElement = start_;
  ctxt_->sax->endElement = end_;
  ctxt_->_private = nullptr;
}

void FormControlWatch::StartElement(void* ctx, const xmlChar* name, const xmlChar** atts) {
  FormControlWatch* self = WatchOf(ctx);
  if (self->start_ != nullptr) self->start_(ctx, name, atts);
  const xmlNode* node = self->ctxt_->node;
  if (node == nullptr || !IsElement(node) || !xmlStrEqual(node->name, name)) return;
  const std::string_view tag = View(name);
  if (tag == "form") {
    self->form_ = node;
    self->ended_early_ = false;
  } else if (self->ended_early_ && IsControl(tag)) {
    self->controls_[self->form_].push_back(node);
  }
}

void FormControlWatch::EndElement(void* ctx, const xmlChar* name) {
  FormControlWatch* self = WatchOf(ctx);
  if (self->form_ != nullptr && self->ctxt_->node == self->form_ && View(name) == "form") {
    self->ended_early_ = !self->EndTagJustRead("form");
    if (!self->ended_early_) self->form_ = nullptr;
  }
  if (self->end_ != nullptr) self->end_(ctx, name);
}

void FormControlWatch::OnError(void* self, xmlError* error) {
  auto* watch = static_cast<FormControlWatch*>(self);
  // A "</form>" with no open FORM element: the page's end of the form whose
  // element ended early.
  if (error != nullptr && error->code == XML_ERR_TAG_NAME_MISMATCH && error->str1 != nullptr &&
      View(reinterpret_cast<const xmlChar*>(error->str1)) == "form" && error->message != nullptr &&
      std::strncmp(error->message, "Unexpected end tag", 18) == 0) {
    watch->form_ = nullptr;
    watch->ended_early_ = false;
  }
}

bool FormControlWatch::EndTagJustRead(std::string_view name) const {
  const xmlParserInputPtr in = ctxt_->input;
  if (in == nullptr || in->base == nullptr || in->cur == nullptr) return false;
  const auto* base = reinterpret_cast<const char*>(in->base);
  const auto* cur = reinterpret_cast<const char*>(in->cur);
  constexpr std::ptrdiff_t kLongestEndTag = 64;
  const char* lt = cur;
  while (lt > base && *(lt - 1) != '<' && cur - lt < kLongestEndTag) --lt;
  if (lt == base || *(lt - 1) != '<' || cur - lt < static_cast<std::ptrdiff_t>(name.size() + 1) || *lt != '/') return false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (Lower(lt[1 + k]) != name[k]) return false;
  }
  return true;
}

}  // namespace html::detail
