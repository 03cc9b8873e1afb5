#include "platform/html/serializer.h"

#include <libxml/HTMLtree.h>

#include "platform/html/dom.h"
#include "platform/html/element_kinds.h"

namespace html::detail {
namespace {

constexpr std::string_view kNbsp = "\xC2\xA0";


bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return true;
  for (const char c : value) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (!plain) return true;
  }
  return false;
}

void AppendUpper(std::string& out, std::string_view name) {
  for (const char c : name) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Appends s with the given characters replaced; a no-break space is always
// written as "&nbsp;".
template <class Replace>
void AppendEscaped(std::string& out, std::string_view s, Replace&& replace) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::string_view entity = replace(s[i]);
    std::size_t length = 1;
    if (entity.empty() && s[i] == kNbsp[0] && s.compare(i, kNbsp.size(), kNbsp) == 0) {
      entity = "&nbsp;";
      length = kNbsp.size();
    }
    if (entity.empty()) continue;
    out.append(s.substr(start, i - start)).append(entity);
    i += length - 1;
    start = i + 1;
  }
  out.append(s.substr(start));
}

std::string_view TextEntity(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};
  }
}

std::string_view AttributeEntity(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '"': return "&quot;";
    default: return {};
  }
}

class Writer {
 public:
  void StartTag(const xmlNode* element) {
    if (!out_.empty() && BreaksBefore(element)) out_ += "\r\n";
    out_ += '<';
    AppendUpper(out_, Name(element));
    for (const xmlAttr* a = element->properties; a != nullptr; a = a->next) {
      out_ += ' ';
      out_ += View(a->name);
      const std::string_view value = AttributeView(a);
      // The parser gives a bare Boolean attribute ("checked") its own name as
      // value; the classic form writes it bare again.
      if (a->children == nullptr || (htmlIsBooleanAttr(a->name) != 0 && EqualsAsciiNoCase(value, View(a->name)))) {
        continue;
      }
      out_ += '=';
      if (NeedsQuotes(value)) {
        out_ += '"';
        AppendEscaped(out_, value, AttributeEntity);
        out_ += '"';
      } else {
        out_ += value;
      }
    }
    out_ += '>';
  }
  void EndTag(const xmlNode* element) {
    if ((ElementFlags(element) & kVoid) != 0) return;
    out_ += "</";
    AppendUpper(out_, Name(element));
    out_ += '>';
  }
  void Text(const xmlNode* text) {
    const std::string_view s = View(text->content);
    const xmlNode* parent = text->parent;
    if (parent != nullptr && IsElement(parent) && (ElementFlags(parent) & kRawText) != 0) {
      out_ += s;
    } else {
      AppendEscaped(out_, s, TextEntity);
    }
  }
  void Comment(const xmlNode* comment) {
    out_ += "<!--";
    out_ += View(comment->content);
    out_ += "-->";
  }
  // Writes what is below `root`.
  void Content(const xmlNode* root) {
    WalkBelow(
        root,
        [&](const xmlNode* n) {
          if (IsElement(n)) {
            StartTag(n);
            return true;
          }
          if (IsText(n)) Text(n);
          if (IsComment(n)) Comment(n);
          return false;
        },
        [&](const xmlNode* n) {
          if (IsElement(n)) EndTag(n);
        });
  }
  std::string Take() { return std::move(out_); }

 private:
  bool BreaksBefore(const xmlNode* element) {
    const uint16_t flags = ElementFlags(element);
    if ((flags & kMarkupBreak) != 0) return true;
    if ((flags & kCell) == 0) return false;
    const xmlNode* before = PreviousElementSibling(element);
    return before != nullptr && (ElementFlags(before) & kCell) != 0;
  }

  std::string out_;
};

}  // namespace

std::string InnerHtml(const xmlNode* element) {
  Writer w;
  w.Content(element);
  return w.Take();
}

std::string OuterHtml(const xmlNode* node) {
  Writer w;
  if (IsElement(node)) {
    w.StartTag(node);
    w.Content(node);
    w.EndTag(node);
  } else if (IsText(node)) {
    w.Text(node);
  } else if (IsComment(node)) {
    w.Comment(node);
  }
  return w.Take();
}

}  // namespace html::detail
