#include "platform/html/inner_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/html/dom.h"
#include "platform/html/element_kinds.h"

namespace html::detail {
namespace {

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

int BreaksAround(uint16_t flags) {
  if ((flags & kTextParagraph) != 0) return 2;
  return (flags & kTextBlock) != 0 ? 1 : 0;
}

// Collects text with pending line breaks, blanks and cell separators, so
// that breaks of neighbouring blocks merge, no blank ends a line and a TAB
// is written only between cells that give text.
class LineWriter {
 public:
  LineWriter() : rows_{0} {}

  // Asks for `count` line ends before the next text (merging with others).
  void Break(int count) {
    wanted_ = std::max(wanted_, count);
    blank_ = false;
    after_br_ = false;
  }
  void LineEnd() {
    FlushBreaks();
    out_ += "\r\n";
    ++trailing_;
    blank_ = false;
    after_br_ = true;
  }
  void BeginRow() { rows_.push_back(written_); }
  void EndRow() {
    if (rows_.size() > 1) rows_.pop_back();
    tab_row_ = 0;
  }
  // A cell follows another: a TAB goes before its first text, when the row
  // gave text before it.
  void CellSeparator() { tab_row_ = rows_.size(); }
  // Text whose white space collapses.
  void Flowing(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      if (IsBlank(s[i])) {
        bool line_break = false;
        for (; i < s.size() && IsBlank(s[i]); ++i) line_break = line_break || s[i] == '\n' || s[i] == '\r';
        Gap(line_break);
        continue;
      }
      std::size_t j = i;
      while (j < s.size() && !IsBlank(s[j])) ++j;
      Word(s.substr(i, j - i));
      i = j;
    }
  }
  // White space between words (collapses with its neighbours); after a BR
  // only a blank on the BR's own line of the page counts.
  void Gap(bool line_break) {
    if (wanted_ != 0) return;
    if ((after_br_ && !line_break) || (!out_.empty() && trailing_ == 0 && out_.back() != '\t')) blank_ = true;
  }
  // Text that keeps its white space; LF becomes CR LF.
  void Preformatted(std::string_view s) {
    if (s.empty()) return;
    StartText();
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) {
        out_ += "\r\n";
      } else {
        out_ += s[i];
      }
    }
    CountTrailingBreaks();
  }
  // The text; `keep_end_blank` keeps a pending blank at its end.
  std::string Take(bool keep_end_blank) {
    if (keep_end_blank && blank_ && trailing_ == 0 && wanted_ == 0 && !out_.empty()) out_ += ' ';
    return std::move(out_);
  }

 private:
  void StartText() {
    if (tab_row_ != 0) {
      if (tab_row_ <= rows_.size() && written_ > rows_[tab_row_ - 1]) {
        out_ += '\t';
        trailing_ = 0;
        blank_ = false;
      }
      tab_row_ = 0;
    }
    FlushBreaks();
    if (blank_) out_ += ' ';
    blank_ = false;
    after_br_ = false;
    ++written_;
  }
  void Word(std::string_view w) {
    StartText();
    out_ += w;
    trailing_ = 0;
  }
  void FlushBreaks() {
    if (!out_.empty()) {
      while (trailing_ < wanted_) {
        out_ += "\r\n";
        ++trailing_;
      }
    }
    wanted_ = 0;
  }
  void CountTrailingBreaks() {
    trailing_ = 0;
    std::size_t end = out_.size();
    while (end >= 2 && out_[end - 2] == '\r' && out_[end - 1] == '\n') {
      ++trailing_;
      end -= 2;
    }
  }

  std::string out_;
  int wanted_ = 0;    // line ends asked for before the next text
  int trailing_ = 0;  // line ends at the end of out_
  bool blank_ = false;
  bool after_br_ = false;          // a BR ended the line and no text followed yet
  std::size_t written_ = 0;        // pieces of text written so far
  std::vector<std::size_t> rows_;  // written_ at the start of each open row
  std::size_t tab_row_ = 0;        // 1 + index in rows_ of a pending cell separator
};

}  // namespace

std::string InnerText(const xmlNode* element) {
  LineWriter w;
  const uint16_t own = ElementFlags(element);
  int preformatted = (own & kPreformatted) != 0 ? 1 : 0;
  WalkBelow(
      element,
      [&](const xmlNode* n) {
        if (HasGapBefore(n)) w.Gap(true);
        if (IsText(n)) {
          if (preformatted > 0) {
            w.Preformatted(View(n->content));
          } else {
            w.Flowing(View(n->content));
          }
          return false;
        }
        if (!IsElement(n)) return false;
        const uint16_t f = ElementFlags(n);
        if ((f & kTextHidden) != 0) return false;
        if (IsElementNamed(n, "br")) {
          w.LineEnd();
          return false;
        }
        if ((f & kCell) != 0) {
          const xmlNode* before = PreviousElementSibling(n);
          if (before != nullptr && (ElementFlags(before) & kCell) != 0) w.CellSeparator();
        }
        if (const int breaks = BreaksAround(f); breaks > 0) w.Break(breaks);
        if (IsElementNamed(n, "tr")) w.BeginRow();
        if ((f & kPreformatted) != 0) ++preformatted;
        return true;
      },
      [&](const xmlNode* n) {
        if (!IsElement(n)) return;
        const uint16_t f = ElementFlags(n);
        if ((f & kPreformatted) != 0) --preformatted;
        if (IsElementNamed(n, "tr")) w.EndRow();
        if (const int breaks = BreaksAround(f); breaks > 0) w.Break(breaks);
      });
  return w.Take((own & (kTextBlock | kTextParagraph)) == 0);
}

}  // namespace html::detail
