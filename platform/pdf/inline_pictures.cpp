#include "platform/pdf/inline_pictures.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace pdf::detail {

namespace {

// What follows an EI that ends the data is read as content: so many
// bytes of it are text.
constexpr std::size_t kLookAhead = 8;

bool IsBlank(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool IsDelimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

bool IsText(unsigned char c) { return (c >= 0x20 && c < 0x7F) || (c != '\0' && IsBlank(c)); }

}  // namespace

InlinePictures::InlinePictures(std::size_t most) : Pipeline("inline pictures", nullptr), most_(most) {}

void InlinePictures::Stop(std::string why) {
  if (fault_.empty()) fault_ = std::move(why);
  mode_ = Mode::kStopped;
}

void InlinePictures::write(unsigned char const* data, size_t len) {
  std::string after;  // what follows a picture's end in the data taken
  while (len > 0 && mode_ != Mode::kStopped) {
    if (mode_ != Mode::kData) {
      Take(*data++);
      --len;
      continue;
    }
    // The data taken whole: what follows its end is read on from there.
    if (kept_ + data_.size() + len > most_) {
      return Stop("inline pictures of more than " + std::to_string(most_) + " bytes in one stream");
    }
    data_.append(reinterpret_cast<const char*>(data), len);
    len = 0;
    if (FindEnd(false)) {
      after = std::move(data_);
      data_.clear();
      data = reinterpret_cast<const unsigned char*>(after.data());
      len = after.size();
    }
  }
}

void InlinePictures::finish() {
  if (finished_) return;
  finished_ = true;
  if (lex_ == Lex::kToken) TokenEnded(' ');
  while (mode_ == Mode::kData && FindEnd(true)) {
    const std::string after = std::move(data_);
    data_.clear();
    write(reinterpret_cast<const unsigned char*>(after.data()), after.size());
    if (lex_ == Lex::kToken) TokenEnded(' ');
  }
  if (mode_ == Mode::kEntries || mode_ == Mode::kData) Stop("an inline picture cut short (no EI after its data)");
}

bool InlinePictures::FindEnd(bool atEnd) {
  for (; scan_ + 2 <= data_.size(); ++scan_) {
    const std::size_t at = scan_;
    if (at == 0 || !IsBlank(data_[at - 1]) || data_[at] != 'E' || data_[at + 1] != 'I') continue;
    const std::size_t after = at + 2;
    const std::size_t seen = std::min(data_.size() - after, kLookAhead);
    if (seen < kLookAhead && !atEnd) return false;  // more to come
    if (seen > 0 && !IsBlank(data_[after]) && !IsDelimiter(data_[after])) continue;
    if (!std::all_of(data_.begin() + static_cast<std::ptrdiff_t>(after),
                     data_.begin() + static_cast<std::ptrdiff_t>(after + seen),
                     [](char c) { return IsText(static_cast<unsigned char>(c)); })) {
      continue;
    }
    found_.push_back({std::move(entries_), data_.substr(0, at - 1)});
    kept_ += found_.back().data.size() + found_.back().entries.size();
    entries_.clear();
    data_.erase(0, after);
    scan_ = 0;
    mode_ = Mode::kOperators;
    lex_ = Lex::kBetween;
    return true;
  }
  return false;
}

void InlinePictures::TokenEnded(unsigned char by) {
  lex_ = Lex::kBetween;
  const bool two = tokenLength_ == 2;
  tokenLength_ = 0;
  if (!two) return;
  if (mode_ == Mode::kOperators && token_ == "BI") {
    mode_ = Mode::kEntries;
    entries_.clear();
  } else if (mode_ == Mode::kEntries && token_ == "ID") {
    entries_.resize(entries_.size() - 2);
    mode_ = Mode::kData;
    data_.clear();
    scan_ = 0;
    // One blank after ID; the data begins after it.
    if (!IsBlank(by)) data_.push_back(static_cast<char>(by));
  }
}

void InlinePictures::Take(unsigned char c) {
  const Mode before = mode_;
  switch (lex_) {
    case Lex::kString:
      if (c == '\\') lex_ = Lex::kEscape;
      if (c == '(') ++depth_;
      if (c == ')' && --depth_ == 0) lex_ = Lex::kBetween;
      break;
    case Lex::kEscape:
      lex_ = Lex::kString;
      break;
    case Lex::kComment:
      if (c == '\n' || c == '\r') lex_ = Lex::kBetween;
      break;
    case Lex::kHex:
      if (c == '>') lex_ = Lex::kBetween;
      break;
    case Lex::kAfterLess:
      lex_ = c == '<' ? Lex::kBetween : (c == '>' ? Lex::kBetween : Lex::kHex);
      break;
    case Lex::kToken:
      if (IsBlank(c) || IsDelimiter(c)) {
        TokenEnded(c);
        if (mode_ == Mode::kData) return;  // the blank after ID, or the data's first byte
        return Take(c);
      }
      if (token_.size() < 3) token_.push_back(static_cast<char>(c));
      ++tokenLength_;
      break;
    case Lex::kBetween:
      if (c == '(') {
        lex_ = Lex::kString;
        depth_ = 1;
      } else if (c == '%') {
        lex_ = Lex::kComment;
      } else if (c == '<') {
        lex_ = Lex::kAfterLess;
      } else if (c == '/') {
        // A name: "/ID" is no operator.
        lex_ = Lex::kToken;
        token_.assign(1, '/');
        tokenLength_ = 1;
      } else if (!IsBlank(c) && !IsDelimiter(c)) {
        lex_ = Lex::kToken;
        token_.assign(1, static_cast<char>(c));
        tokenLength_ = 1;
      }
      break;
  }
  if (mode_ == Mode::kEntries && before == Mode::kEntries) {
    if (entries_.size() >= most_) return Stop("an inline picture's entries of more than " + std::to_string(most_) + " bytes");
    entries_.push_back(static_cast<char>(c));
  }
}

QPDFObjectHandle InlinePictureStream(QPDF& scratch, const InlinePicture& picture) {
  static const std::map<std::string, std::string> keys = {
      {"/BPC", "/BitsPerComponent"}, {"/CS", "/ColorSpace"}, {"/D", "/Decode"},   {"/DP", "/DecodeParms"},
      {"/F", "/Filter"},             {"/H", "/Height"},      {"/IM", "/ImageMask"}, {"/I", "/Interpolate"},
      {"/W", "/Width"},
  };
  QPDFObjectHandle given = QPDFObjectHandle::parse("<<" + picture.entries + ">>", "an inline picture");
  if (!given.isDictionary()) throw std::runtime_error("an inline picture's entries are not a dictionary");
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&scratch, picture.data);
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  for (const std::string& key : given.getKeys()) {
    if (key == "/L" || key == "/Length") continue;  // the data is cut already
    const auto full = keys.find(key);
    dict.replaceKey(full != keys.end() ? full->second : key, given.getKey(key));
  }
  return stream;
}

}  // namespace pdf::detail
