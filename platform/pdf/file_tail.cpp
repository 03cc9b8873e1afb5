#include "platform/pdf/file_tail.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace pdf {

namespace {

bool IsWhite(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool IsDelimiter(char c) {
  return IsWhite(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a token may begin at `at`: the text's start or a delimiter before.
bool TokenStart(std::string_view text, std::size_t at) { return at == 0 || IsDelimiter(text[at - 1]); }

bool TokenEnd(std::string_view text, std::size_t at) { return at == text.size() || IsDelimiter(text[at]); }

// Past blanks and comments (a comment runs to the line's end).
std::size_t SkipBlanksAndComments(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    if (IsWhite(text[at])) {
      ++at;
    } else if (text[at] == '%') {
      while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
    } else {
      break;
    }
  }
  return at;
}

// Whether text begins with the keyword word (then a delimiter or its end),
// or is all a cut start of it.
bool BeginsWithKeyword(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return !text.empty() && word.starts_with(text);
  return text.starts_with(word) && TokenEnd(text, word.size());
}

// The end of the run of what pred takes from at; at when none.
template <typename Pred>
std::size_t Run(std::string_view text, std::size_t at, Pred pred) {
  while (at < text.size() && pred(text[at])) ++at;
  return at;
}

// Whether "N G obj" begins at `at`; with cut, also a start of one that the
// text's end cuts anywhere.
bool ObjectHeaderAt(std::string_view text, std::size_t at, bool cut) {
  std::size_t pos = at;
  for (const bool number : {true, false, true, false}) {
    const std::size_t end = number ? Run(text, pos, IsDigit) : Run(text, pos, IsWhite);
    if (end == pos) return false;
    pos = end;
    if (pos == text.size()) return cut;
  }
  const std::string_view rest = text.substr(pos);
  return cut ? BeginsWithKeyword(rest, "obj") : rest.starts_with("obj") && TokenEnd(text, pos + 3);
}

// Every place of a keyword standing as a token.
template <typename Take>
bool AnyToken(std::string_view text, std::string_view word, Take take) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (TokenStart(text, at) && TokenEnd(text, at + word.size()) && take(at + word.size())) return true;
  }
  return false;
}

// The number that stands at `at`, if one does and fits.
std::optional<std::size_t> NumberAt(std::string_view text, std::size_t at) {
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data() + at) return std::nullopt;
  return value;
}

// Where the cross-reference section at `at` (a table and its trailer, or a
// stream's dictionary) says the section before it lies, its /Prev, when it
// says so before `limit`.
std::optional<std::size_t> PrevSection(std::string_view text, std::size_t at, std::size_t limit) {
  const std::string_view from = text.substr(0, limit).substr(at);
  const bool table = from.starts_with("xref");
  const std::size_t dictionary = table ? from.find("trailer") : 0;
  if (dictionary == std::string_view::npos) return std::nullopt;
  const std::size_t end = table ? from.size() : from.find("stream");
  const std::string_view entries = from.substr(dictionary, end == std::string_view::npos ? end : end - dictionary);
  constexpr std::string_view kPrev = "/Prev";
  for (std::size_t key = entries.find(kPrev); key != std::string_view::npos; key = entries.find(kPrev, key + 1)) {
    if (!TokenEnd(entries, key + kPrev.size())) continue;
    return NumberAt(entries, Run(entries, key + kPrev.size(), IsWhite));
  }
  return std::nullopt;
}

// An end marker between the sections a reader takes from "startxref"'s
// `offset` and that "startxref" itself: then the "startxref" stands in an
// object written after the revision those sections end (a string of a
// later update, cut before its own sections came), and that revision ends
// at the marker. A linearized file's first section lies before the first
// page's marker, but its /Prev leads past it to the sections at the end.
std::size_t MarkerBeforeStartxref(std::string_view text, std::size_t offset, std::size_t startxref) {
  if (offset >= startxref) return std::string_view::npos;
  std::size_t sections = offset;
  if (const auto prev = PrevSection(text, offset, startxref); prev && *prev < startxref) {
    sections = std::max(sections, *prev);
  }
  return text.substr(0, startxref).find(kEndMarker, sections);
}

}  // namespace

std::string TailFault(std::string_view tail, std::string_view marker) {
  const std::string where = " after " + std::string(marker);
  // Readers search the file's end for "startxref" as plain text.
  if (tail.find("startxref") != std::string_view::npos) return "a \"startxref\"" + where;
  if (AnyToken(tail, "xref", [](std::size_t) { return true; })) {
    return "a cross-reference" + where;
  }
  // A trailer is a dictionary; the word in a text is none.
  if (AnyToken(tail, "trailer", [&](std::size_t after) {
        return tail.substr(SkipBlanksAndComments(tail, after)).starts_with("<<");
      })) {
    return "a trailer" + where;
  }
  for (std::size_t at = 0; at < tail.size(); ++at) {
    if (IsDigit(tail[at]) && TokenStart(tail, at) && ObjectHeaderAt(tail, at, false)) {
      return "an object" + where;
    }
  }
  // An update cut short in its first words, after blanks or comments.
  const std::string_view rest = tail.substr(SkipBlanksAndComments(tail, 0));
  if (rest.empty()) return {};
  for (const std::string_view word : {"xref", "startxref", "trailer"}) {
    if (BeginsWithKeyword(rest, word)) return "a revision cut short" + where;
  }
  if (ObjectHeaderAt(rest, 0, true)) return "a revision cut short" + where;
  return {};
}

Revision LastRevision(std::string_view text) {
  const std::size_t last = text.rfind(kEndMarker);
  if (last == std::string_view::npos) return {0, std::string_view::npos, true, "no end-of-file marker"};
  const std::string_view read = text.substr(0, last + kEndMarker.size());
  // Readers take the last "startxref" followed by a number, wherever it
  // stands; one without its number sends them to an earlier one.
  constexpr std::string_view kStartxref = "startxref";
  const std::size_t startxref = read.rfind(kStartxref);
  if (startxref == std::string_view::npos) return {read.size(), startxref, true, {}};
  const std::size_t number = Run(read, startxref + kStartxref.size(), IsWhite);
  std::size_t at = Run(read, number, IsDigit);
  if (at == number) {
    return {read.size(), startxref, true, "a \"startxref\" without its number before the end-of-file marker"};
  }
  if (const auto offset = NumberAt(read, number)) {
    if (const std::size_t marker = MarkerBeforeStartxref(read, *offset, startxref);
        marker != std::string_view::npos) {
      return {marker + kEndMarker.size(), startxref, false, {}};
    }
  }
  // Blanks and comments up to the last marker; the last marker met ends the
  // revision if something else comes first. A marker ends its revision
  // where its five bytes end, also when an update follows on its line.
  std::size_t marker = std::string_view::npos;
  while (at < read.size()) {
    if (IsWhite(read[at])) {
      ++at;
    } else if (read.substr(at).starts_with(kEndMarker)) {
      marker = at;
      at += kEndMarker.size();
    } else if (read[at] == '%') {
      while (at < read.size() && read[at] != '\n' && read[at] != '\r') ++at;
    } else {
      break;
    }
  }
  if (at == read.size()) return {read.size(), startxref, true, {}};
  if (marker == std::string_view::npos) {
    return {read.size(), startxref, true,
            "more than blanks and comments between \"startxref\" and its end-of-file marker"};
  }
  return {marker + kEndMarker.size(), startxref, false, {}};
}

std::size_t KeptLength(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const Revision revision = LastRevision(text);
  if (revision.end == 0 || !revision.fault.empty()) return bytes.size();
  if (revision.startxref != std::string_view::npos && text.size() - revision.startxref <= kReaderWindow) {
    return bytes.size();
  }
  std::size_t keep = revision.end;
  if (keep < text.size() && text[keep] == '\r') ++keep;
  if (keep < text.size() && text[keep] == '\n') ++keep;
  return keep;
}

}  // namespace pdf
