/*
 * Breaks a site's reply in one chosen way, with all chance taken from the caller's generator. The
 * damages to text mostly work in two steps: a finder collects half-open spans of the body
 * (elements, JSON blocks, digit runs, insertion points), and Rewrite splices new text into the
 * ones picked. The others replace the reply, clear its body or add a header over it. Damages lists
 * the functions with their names, and the caller reads textOnly and IsTextReply before applying
 * one. The functions keep no state between calls, so the same reply and seed give the same damage
 * as long as the spans and draws keep their order.
 */
#include "tests/robustness/damaged_answers.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace robustness {
namespace {

using testsupport::RecordedRequest;
using testsupport::Reply;
using Span = std::pair<std::size_t, std::size_t>;  // [first, second)

// True once in inN on average; inN must be at least 1. Each call takes a draw from the generator,
// so an added or dropped call shifts all later choices of that reply.
bool Chance(std::mt19937& random, int inN) { return std::uniform_int_distribution<int>(1, inN)(random) == 1; }

// Works byte by byte and keeps the length, so an offset found in the copy fits the original text.
// The cast is needed because tolower is undefined for negative char values.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Judges by the first byte that is not blank; an empty or blank body counts as markup.
bool IsJson(const std::string& body) {
  const auto first = body.find_first_not_of(" \t\r\n");
  return first != std::string::npos && (body[first] == '{' || body[first] == '[');
}

// The loopback address and port inside a page: damaging them would send
// the adapter off the loopback site, so no damage lands inside them.
std::vector<Span> Protected(const std::string& body) {
  // A span runs from the scheme to the end of the port: an address at offset 20 with a four-digit
  // port gives 13 to 34.
  std::vector<Span> spans;
  for (auto at = body.find("127.0.0.1"); at != std::string::npos; at = body.find("127.0.0.1", at + 1)) {
    std::size_t end = at + 9;
    if (end < body.size() && body[end] == ':') {
      ++end;
      while (end < body.size() && std::isdigit(static_cast<unsigned char>(body[end]))) ++end;
    }
    // Offsets are unsigned, so near the start of the body the subtraction would wrap round; 0 is
    // used instead.
    spans.emplace_back(at > 7 ? at - 7 : 0, end);  // "http://" too
  }
  return spans;
}

bool Inside(const std::vector<Span>& spans, std::size_t at) {
  return std::any_of(spans.begin(), spans.end(), [at](const Span& s) { return at >= s.first && at < s.second; });
}

// Elements <tag ...>...</tag> of the markup, nesting of the same tag counted.
std::vector<Span> Elements(const std::string& body, const std::vector<std::string>& tags) {
  // Tags are found in any letter case, and the offsets still hold for body.
  const std::string lower = Lower(body);
  std::vector<Span> found;
  for (const std::string& tag : tags) {
    const std::string open = "<" + tag, close = "</" + tag;
    // Keeps "<a" from matching "<abbr" and "<b" from matching "<body".
    const auto isTagEnd = [&](std::size_t at) {
      return at >= lower.size() || lower[at] == '>' || lower[at] == '/' || std::isspace(static_cast<unsigned char>(lower[at]));
    };
    // Going on from at + 1 gives nested elements spans of their own. In <td><td>x</td></td> the
    // outer cell is 0 to 19 and the inner one 4 to 14.
    for (auto at = lower.find(open); at != std::string::npos; at = lower.find(open, at + 1)) {
      if (!isTagEnd(at + open.size())) continue;
      int depth = 0;
      for (std::size_t p = at; p < lower.size();) {
        const auto o = lower.find(open, p + 1), c = lower.find(close, p + 1);
        // An element that is not closed, as is usual for img or input, gives no span.
        if (c == std::string::npos) break;
        if (o != std::string::npos && o < c && isTagEnd(o + open.size())) {
          ++depth;
          p = o;
          continue;
        }
        // The old depth is tested: above 0 this closing tag belongs to an inner element, at 0 to
        // the one that began at at.
        if (depth-- == 0) {
          const auto end = lower.find('>', c);
          found.emplace_back(at, end == std::string::npos ? lower.size() : end + 1);
          break;
        }
        p = c;
      }
    }
  }
  return found;
}

// Objects and arrays of a JSON text, strings skipped.
std::vector<Span> JsonBlocks(const std::string& body) {
  // The stack holds the offsets of blocks still open, so inner blocks are recorded before outer
  // ones. {"a":[1,{"b":2}]} gives 8 to 15, then 5 to 16.
  std::vector<Span> found;
  std::vector<std::size_t> open;
  bool inString = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (inString) {
      // Steps over the escaped character, so that \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      open.push_back(i);
    } else if ((c == '}' || c == ']') && !open.empty()) {
      if (open.size() > 1) found.emplace_back(open.back(), i + 1);  // the whole text stays
      open.pop_back();
    }
  }
  return found;
}

// The tags count for markup only; in JSON every inner object and array is a candidate, even for
// DeleteRows.
std::vector<Span> Blocks(const std::string& body, const std::vector<std::string>& tags) {
  return IsJson(body) ? JsonBlocks(body) : Elements(body, tags);
}

// Replaces the chosen spans, from the last one, skipping overlaps.
template <class Make>
void Rewrite(std::string& body, std::vector<Span> spans, Make make) {
  // Working from the back keeps the offsets of the spans still to come valid while the length
  // changes.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first > b.first; });
  std::size_t limit = body.size();
  for (const Span& s : spans) {
    // Of nested spans the inner one wins: after 4 to 14 the limit is 4, so 0 to 19 is skipped. An
    // empty span that ends at the limit still passes, which LongStrings uses to insert.
    if (s.second > limit) continue;
    body.replace(s.first, s.second - s.first, make(body.substr(s.first, s.second - s.first)));
    limit = s.first;
  }
}

// Draws once per span in the order given, so the finders' order is part of what a seed means.
std::vector<Span> Some(std::vector<Span> spans, std::mt19937& random, int inN) {
  std::vector<Span> chosen;
  for (const Span& s : spans)
    if (Chance(random, inN)) chosen.push_back(s);
  return chosen;
}

// The order matters too: Elements searches tag by tag, so moving an entry changes which elements a
// seed hits.
const std::vector<std::string> kElementTags = {"tr", "td", "div", "a", "input", "span", "p", "li", "option",
                                               "table", "img", "frame", "font", "b", "item", "entry"};

void Cut(const RecordedRequest&, Reply& reply, std::mt19937& random) {
  // With an empty body, size() - 1 would wrap to a huge upper limit.
  if (reply.body.empty()) return;
  std::size_t at = std::uniform_int_distribution<std::size_t>(0, reply.body.size() - 1)(random);
  // A cut inside the port would leave a valid address of another port, so the cut moves behind the
  // address.
  for (const Span& s : Protected(reply.body))
    if (at > s.first && at < s.second) at = s.second;
  reply.body.resize(at);
}

void DeleteElements(const RecordedRequest&, Reply& reply, std::mt19937& random) {
  Rewrite(reply.body, Some(Blocks(reply.body, kElementTags), random, 3), [](const std::string&) { return ""; });
}

void DeleteRows(const RecordedRequest&, Reply& reply, std::mt19937& random) {
  Rewrite(reply.body, Some(Blocks(reply.body, {"tr"}), random, 2), [](const std::string&) { return ""; });
}

void EmptyTables(const RecordedRequest&, Reply& reply, std::mt19937&) {
  if (IsJson(reply.body)) {
    std::vector<Span> arrays;
    // Of nested arrays only the innermost are emptied: {"a":[[1],[2]]} becomes {"a":[[],[]]}.
    for (const Span& s : JsonBlocks(reply.body))
      if (reply.body[s.first] == '[') arrays.push_back(s);
    Rewrite(reply.body, arrays, [](const std::string&) { return "[]"; });
    return;
  }
  Rewrite(reply.body, Elements(reply.body, {"table"}), [](const std::string& table) {
    // Keeps the opening tag with its attributes and the closing tag. Elements returns closed
    // elements only, so "</" is found.
    const auto head = table.find('>');
    const auto tail = table.rfind("</");
    return table.substr(0, head + 1) + table.substr(tail);
  });
}

// Every run of digits outside the loopback address, each with one chance in two.
void ReplaceNumbers(Reply& reply, std::mt19937& random, const std::string& with) {
  const std::vector<Span> keep = Protected(reply.body);
  std::vector<Span> numbers;
  const std::string& b = reply.body;
  for (std::size_t i = 0; i < b.size();) {
    if (!std::isdigit(static_cast<unsigned char>(b[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < b.size() && std::isdigit(static_cast<unsigned char>(b[end]))) ++end;
    // The address is tested before the draw, so its digits use up no chance. The first digit is
    // enough, as i stands at the start of a run.
    if (!Inside(keep, i) && Chance(random, 2)) numbers.emplace_back(i, end);
    i = end;
  }
  Rewrite(reply.body, numbers, [&with](const std::string&) { return with; });
}

// Damage::apply is a plain function pointer and can carry no value, so the replacement is a
// template argument.
template <const char* kWith>
void Numbers(const RecordedRequest&, Reply& reply, std::mt19937& random) {
  ReplaceNumbers(reply, random, kWith);
}

// Named arrays, because a string literal cannot be a template argument.
constexpr char kZero[] = "0";
constexpr char kMinusOne[] = "-1";
constexpr char kHuge[] = "99999999";
// The largest 32-bit signed value: adding one to it overflows.
constexpr char kTopOfInt[] = "2147483647";
constexpr char kWord[] = "many";

void Duplicate(const RecordedRequest&, Reply& reply, std::mt19937& random) {
  const bool json = IsJson(reply.body);
  std::vector<Span> chosen;
  for (const Span& s : Some(Blocks(reply.body, {"tr", "div", "table", "a", "li", "item"}), random, 3)) {
    if (!json) {
      chosen.push_back(s);
      continue;
    }
    // In JSON only members of arrays are repeated, so the text stays JSON.
    auto before = s.first;
    while (before > 0 && std::isspace(static_cast<unsigned char>(reply.body[before - 1]))) --before;
    // A block after a comma must be an array member, since an object's members begin with a quoted
    // key. A value after a colon is left alone.
    if (before > 0 && (reply.body[before - 1] == '[' || reply.body[before - 1] == ',')) chosen.push_back(s);
  }
  Rewrite(reply.body, chosen, [json](const std::string& block) { return block + (json ? "," : "") + block; });
}

void OtherCharset(const RecordedRequest&, Reply& reply, std::mt19937&) {
  const auto swap = [](std::string& text) {
    const std::string lower = Lower(text);
    std::vector<Span> names;
    for (const char* name : {"utf-8", "gb2312", "gbk", "big5", "shift_jis", "euc-kr", "euc-jp", "iso-8859-1"})
      for (auto at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1))
        names.emplace_back(at, at + std::string_view(name).size());
    const bool any = !names.empty();
    // The bytes stay as they were; only the declared name changes, so name and content disagree.
    Rewrite(text, names, [](const std::string& name) { return Lower(name) == "utf-8" ? "gb2312" : "utf-8"; });
    return any;
  };
  bool declared = swap(reply.body);
  // swap stands before || so that the header is changed even when the body already declared a
  // charset.
  for (auto& [name, value] : reply.headers)
    if (Lower(name) == "content-type") declared = swap(value) || declared;
  if (declared) return;
  for (auto& [name, value] : reply.headers)
    if (Lower(name) == "content-type") value += "; charset=shift_jis";
}

void LongStrings(const RecordedRequest&, Reply& reply, std::mt19937& random) {
  std::string filler;
  // 2,858 wide characters and 17,142 short words make about 77 KB in UTF-8 for each place filled.
  for (int i = 0; i < 20000; ++i) filler += i % 7 == 0 ? "長" : "Wx9 ";
  std::vector<Span> places;
  const std::string& b = reply.body;
  const char* after = IsJson(b) ? "\":\"" : ">";
  for (auto at = b.find(after); at != std::string::npos; at = b.find(after, at + 1)) {
    const auto end = at + std::string_view(after).size();
    // Skips a '>' directly followed by another tag, where no text begins. The spans are empty, so
    // the old text stays behind the filler.
    if (end < b.size() && b[end] != '<') places.emplace_back(end, end);
  }
  for (auto at = b.find("value=\""); at != std::string::npos; at = b.find("value=\"", at + 1))
    places.emplace_back(at + 7, at + 7);
  Rewrite(reply.body, Some(places, random, 3), [&filler](const std::string&) { return filler; });
}

void Status500(const RecordedRequest&, Reply& reply, std::mt19937&) {
  reply = Reply::WithStatus(500, "Internal Server Error", "<html><body>Internal error</body></html>");
}

void Status404(const RecordedRequest&, Reply& reply, std::mt19937&) {
  reply = Reply::WithStatus(404, "Not Found", "<html><body>Not found</body></html>");
}

// Status and headers stay as routed.
void EmptyBody(const RecordedRequest&, Reply& reply, std::mt19937&) { reply.body.clear(); }

// Points the request back at its own target.
void RedirectLoop(const RecordedRequest& request, Reply& reply, std::mt19937&) {
  reply = Reply::Redirect(request.target);
}

void GzipLie(const RecordedRequest&, Reply& reply, std::mt19937&) {
  reply.gzip = false;
  reply.Header("Content-Encoding", "gzip");
}

}  // namespace

// The suite picks entries by position and seeds by name, so reordering or renaming changes what a
// site meets. With 17 entries and three per site, site 5 gets entries 15, 16 and 0.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"cut at a random byte", false, Cut},
      {"elements deleted", true, DeleteElements},
      {"table rows deleted", true, DeleteRows},
      {"tables emptied", true, EmptyTables},
      {"numbers read 0", true, Numbers<kZero>},
      {"numbers read -1", true, Numbers<kMinusOne>},
      {"numbers read 99999999", true, Numbers<kHuge>},
      {"numbers read 2147483647", true, Numbers<kTopOfInt>},
      {"numbers read as a word", true, Numbers<kWord>},
      {"blocks duplicated", true, Duplicate},
      {"another charset", true, OtherCharset},
      {"very long strings", true, LongStrings},
      {"HTTP 500", false, Status500},
      {"HTTP 404", false, Status404},
      {"empty body", false, EmptyBody},
      {"redirect loop", false, RedirectLoop},
      {"gzip header over a plain body", false, GzipLie},
  };
  return damages;
}

// The first Content-Type decides, and a reply without one counts as text.
bool IsTextReply(const Reply& reply) {
  for (const auto& [name, value] : reply.headers) {
    if (Lower(name) != "content-type") continue;
    const std::string type = Lower(value);
    for (const char* text : {"html", "json", "xml", "text/", "javascript"})
      if (type.find(text) != std::string::npos) return true;
    return false;
  }
  return true;
}

// A 32-bit FNV-1a hash. The cast to unsigned char gives the same seed whether char is signed or
// not.
uint32_t SeedOf(std::string_view a, std::string_view b, std::string_view c) {
  uint32_t hash = 2166136261u;
  for (const std::string_view part : {a, b, c}) {
    for (const char ch : part) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
    // Closes each part, so that "ab", "c" and "a", "bc" are hashed as different input.
    hash = (hash ^ 0xFFu) * 16777619u;
  }
  return hash;
}

}  // namespace robustness
