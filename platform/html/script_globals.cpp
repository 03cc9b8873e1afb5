#include "platform/html/script_globals.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unordered_set>

#include "platform/html/script_tokens.h"

namespace html::detail {
namespace {

using Token = ScriptToken;
using Kind = ScriptValue::Kind;

constexpr int kMaxNesting = 64;          // values nested deeper are not read
constexpr double kMaxArrayLength = 1e5;  // arrays longer than this are not read
constexpr double kMaxAssignedIndex = 1e4;  // a[i] = v beyond this is not read (each copies the array)
constexpr int kMaxStatementDepth = 200;  // blocks and functions nested deeper: nothing is read
constexpr std::size_t kMaxLookAhead = 4096;  // tokens searched for the end of an index

// A whole number below `limit` in plain digits; others in their shortest
// form ("1.5", "1e+21").
std::string DecimalText(double v, double limit) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < limit) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return v == 0 ? "0" : buf;
  }
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, ec == std::errc() ? end : buf);
}

// A number as the automation layer writes a double.
std::string NumberText(double v) {
  std::string s = DecimalText(v, 1e15);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

std::optional<double> NumberOf(const ScriptValue& v) {
  if (v.GetKind() != Kind::kNumber) return std::nullopt;
  double d = 0;
  const std::string& t = v.Text();
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return d;
}

// The text the script itself makes of a value (String(v)).
std::string ScriptString(const ScriptValue& v) {
  switch (v.GetKind()) {
    case Kind::kUndefined: return "undefined";
    case Kind::kNull: return "null";
    case Kind::kBoolean: return v.Text() == "True" ? "true" : "false";
    case Kind::kNumber: return DecimalText(NumberOf(v).value_or(NAN), 1e21);
    case Kind::kString: return v.Text();
    case Kind::kArray: {
      std::string out;
      for (int32_t k = 0; k < v.Length(); ++k) {
        if (k > 0) out += ',';
        const ScriptValue item = v.Item(k);
        if (item.GetKind() != Kind::kUndefined && item.GetKind() != Kind::kNull) out += ScriptString(item);
      }
      return out;
    }
    case Kind::kObject: return "[object Object]";
  }
  return {};
}

std::optional<ScriptValue> Add(const ScriptValue& a, const ScriptValue& b) {
  if (a.GetKind() == Kind::kString || b.GetKind() == Kind::kString) {
    return ScriptValue(Kind::kString, ScriptString(a) + ScriptString(b));
  }
  const std::optional<double> x = NumberOf(a);
  const std::optional<double> y = NumberOf(b);
  if (!x || !y) return std::nullopt;
  return ScriptValue(Kind::kNumber, NumberText(*x + *y));
}

std::vector<ScriptValue> ItemsOf(const ScriptValue& array) {
  std::vector<ScriptValue> items;
  for (int32_t k = 0; k < array.Length(); ++k) items.push_back(array.Item(k));
  return items;
}

bool IsAssignment(const Token& t) {
  return t.type == Token::Type::kPunct && t.text.size() <= 4 && t.text.back() == '=' && t.text != "==" &&
         t.text != "===" && t.text != "!=" && t.text != "!==" && t.text != "<=" && t.text != ">=";
}

bool IsMutatingMethod(std::string_view m) {
  return m == "push" || m == "pop" || m == "shift" || m == "unshift" || m == "splice" || m == "reverse" ||
         m == "sort" || m == "fill" || m == "copyWithin";
}

// Where a statement runs: on load, or perhaps (a branch, a loop), or in a
// function, with the names that the functions around declare themselves.
struct Context {
  bool on_load = true;
  std::unordered_set<std::string>* locals = nullptr;
};

class Reader {
 public:
  Reader(std::vector<Token> tokens, ScriptGlobals& globals) : t_(std::move(tokens)), globals_(globals) {}

  void Run() {
    const Context top;
    while (!AtEnd()) {
      const std::size_t before = i_;
      Statement(top);
      if (i_ == before) ++i_;
    }
  }

 private:
  bool AtEnd() const { return i_ >= t_.size(); }
  const Token* Peek(std::size_t ahead = 0) const { return i_ + ahead < t_.size() ? &t_[i_ + ahead] : nullptr; }
  bool PeekIs(std::string_view punct, std::size_t ahead = 0) const {
    const Token* t = Peek(ahead);
    return t != nullptr && t->Is(punct);
  }
  bool PeekName(std::string_view name) const {
    const Token* t = Peek();
    return t != nullptr && t->IsName(name);
  }

  // --- what a statement does to a global ---

  void Set(std::string_view name, const Context& ctx, std::optional<ScriptValue> value) {
    if (IsLocal(name, ctx)) return;
    ScriptGlobal& g = globals_.names[std::string(name)];
    if (!ctx.on_load) {
      g.readable = false;
      if (ctx.locals != nullptr) g.changed_by_function = true;
      return;
    }
    g.readable = value.has_value();
    g.value = value ? std::move(*value) : ScriptValue();
  }

  void Changed(std::string_view name, const Context& ctx) { Set(name, Context{false, ctx.locals}, std::nullopt); }

  static bool IsLocal(std::string_view name, const Context& ctx) {
    return ctx.locals != nullptr && ctx.locals->count(std::string(name)) != 0;
  }

  const ScriptValue* Readable(std::string_view name) const { return FindScriptGlobal(globals_, name); }

  // --- statements ---

  // Counts the statements and functions open around the reader; beyond the
  // limit the page's globals are given up (a hostile page cannot exhaust the
  // stack).
  class Nest {
   public:
    explicit Nest(Reader& r) : r_(r) { ++r_.depth_; }
    ~Nest() { --r_.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    bool TooDeep() {
      if (r_.depth_ <= kMaxStatementDepth) return false;
      r_.globals_.unreadable = true;
      r_.i_ = r_.t_.size();
      return true;
    }

   private:
    Reader& r_;
  };

  void Statement(const Context& ctx) {
    Nest nest(*this);
    if (nest.TooDeep()) return;
    const Token& t = t_[i_];
    if (t.Is(";")) {
      ++i_;
    } else if (t.Is("{")) {
      Block(ctx);
    } else if (t.IsName("var")) {
      ++i_;
      Declarations(ctx);
    } else if (t.IsName("function")) {
      ++i_;
      Function(ctx);
    } else if (t.IsName("if") || t.IsName("while") || t.IsName("for") || t.IsName("with") || t.IsName("switch")) {
      ++i_;
      const Context maybe{false, ctx.locals};
      if (PeekIs("(")) Group(maybe);
      if (!AtEnd()) Statement(maybe);
      if (t.IsName("if") && PeekName("else")) {
        ++i_;
        if (!AtEnd()) Statement(maybe);
      }
    } else if (t.IsName("do")) {
      ++i_;
      const Context maybe{false, ctx.locals};
      if (!AtEnd()) Statement(maybe);
      if (PeekName("while")) {
        ++i_;
        if (PeekIs("(")) Group(maybe);
      }
    } else if (t.IsName("try")) {
      ++i_;
      if (PeekIs("{")) Block(ctx);
      if (PeekName("catch")) {
        ++i_;
        const Context maybe{false, ctx.locals};
        if (PeekIs("(")) Group(maybe);
        if (PeekIs("{")) Block(maybe);
      }
      if (PeekName("finally")) {
        ++i_;
        if (PeekIs("{")) Block(ctx);
      }
    } else if (t.IsName("return") || t.IsName("throw") || t.IsName("break") || t.IsName("continue") ||
               t.IsName("else") || t.IsName("case") || t.IsName("default")) {
      ++i_;
      Scan(ctx, false);
    } else if (t.Is("}") || t.Is(")") || t.Is("]")) {
      ++i_;  // unbalanced: passed over
    } else {
      ExpressionStatement(ctx);
    }
  }

  void Block(const Context& ctx) {
    ++i_;  // {
    while (!AtEnd() && !PeekIs("}")) Statement(ctx);
    if (!AtEnd()) ++i_;
  }

  // ( ... ): passed over, with the changes made in it.
  void Group(const Context& ctx) {
    ++i_;
    Scan(ctx, false);
    while (!AtEnd() && !PeekIs(")")) {
      ++i_;  // ';' of a for head
      Scan(ctx, false);
    }
    if (!AtEnd()) ++i_;
  }

  // After "function": [name] (params) { body }.
  void Function(const Context& ctx) {
    Nest nest(*this);
    if (nest.TooDeep()) return;
    if (Peek() != nullptr && Peek()->type == Token::Type::kName) ++i_;
    std::unordered_set<std::string> locals;
    if (ctx.locals != nullptr) locals = *ctx.locals;
    if (PeekIs("(")) {
      ++i_;
      while (!AtEnd() && !PeekIs(")")) {
        if (t_[i_].type == Token::Type::kName) locals.insert(std::string(t_[i_].text));
        ++i_;
      }
      if (!AtEnd()) ++i_;
    }
    if (!PeekIs("{")) return;
    // Names the body declares are its own wherever it declares them.
    int depth = 0;
    for (std::size_t k = i_; k < t_.size(); ++k) {
      if (t_[k].Is("{")) ++depth;
      if (t_[k].Is("}") && --depth == 0) break;
      if (t_[k].IsName("var") && k + 1 < t_.size() && t_[k + 1].type == Token::Type::kName) {
        locals.insert(std::string(t_[k + 1].text));
      }
    }
    const Context body{false, &locals};
    Block(body);
  }

  void Declarations(const Context& ctx) {
    for (;;) {
      const Token* name = Peek();
      if (name == nullptr || name->type != Token::Type::kName) return;
      ++i_;
      if (ctx.locals != nullptr) ctx.locals->insert(std::string(name->text));
      if (PeekIs("=")) {
        ++i_;
        Assign(name->text, ctx);
      } else if (ctx.locals == nullptr) {
        globals_.names.try_emplace(std::string(name->text), ScriptGlobal{true, false, ScriptValue()});
      }
      if (!PeekIs(",")) return;
      ++i_;
    }
  }

  // name = value: the value from here to the end of the expression.
  void Assign(std::string_view name, const Context& ctx) {
    if (IsLocal(name, ctx) || !ctx.on_load) {
      Set(name, ctx, std::nullopt);
      Scan(ctx, true);
      return;
    }
    Set(name, ctx, Value(ctx));
  }

  // A value that ends the expression, else none (and the rest passed over).
  std::optional<ScriptValue> Value(const Context& ctx) {
    const std::size_t start = i_;
    std::optional<ScriptValue> v = Sum(0);
    if (v && ExpressionEnds()) return v;
    i_ = start;
    Scan(ctx, true);
    return std::nullopt;
  }

  bool ExpressionEnds() const {
    const Token* t = Peek();
    return t == nullptr || t->Is(";") || t->Is(",") || t->Is("}") || t->Is(")") ||
           (t->line_before && t->type != Token::Type::kPunct);
  }

  void ExpressionStatement(const Context& ctx) {
    const Token& first = t_[i_];
    if (first.type == Token::Type::kName) {
      const Token* op = Peek(1);
      if (op != nullptr && op->Is("=")) {
        i_ += 2;
        Assign(first.text, ctx);
        return;
      }
      if (op != nullptr && op->Is("+=")) {
        i_ += 2;
        AddAssign(first.text, ctx);
        return;
      }
      if (op != nullptr && op->Is("[") && ctx.on_load && !IsLocal(first.text, ctx)) {
        if (ElementAssign(first.text, ctx)) return;
      }
    }
    Scan(ctx, false);
  }

  void AddAssign(std::string_view name, const Context& ctx) {
    const ScriptValue* current = Readable(name);
    if (IsLocal(name, ctx) || !ctx.on_load || current == nullptr) {
      Set(name, ctx, std::nullopt);
      Scan(ctx, true);
      return;
    }
    const ScriptValue before = *current;
    const std::optional<ScriptValue> v = Value(ctx);
    Set(name, ctx, v ? Add(before, *v) : std::nullopt);
  }

  // name[index] = value, on load. False (nothing read) when the statement
  // has another form.
  bool ElementAssign(std::string_view name, const Context& ctx) {
    const std::size_t start = i_;
    i_ += 2;  // name [
    const std::optional<ScriptValue> index = Sum(0);
    if (!index || !PeekIs("]") || !(Peek(1) != nullptr && Peek(1)->Is("="))) {
      i_ = start;
      return false;
    }
    i_ += 2;  // ] =
    const ScriptValue* array = Readable(name);
    std::optional<double> at = NumberOf(*index);
    if (!at && index->GetKind() == Kind::kString) {
      double d = 0;
      const std::string& s = index->Text();
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
      if (ec == std::errc() && end == s.data() + s.size() && !s.empty() && s[0] != '-') at = d;
    }
    const std::optional<ScriptValue> v = Value(ctx);
    if (array == nullptr || array->GetKind() != Kind::kArray || !at || !v || *at < 0 || *at >= kMaxAssignedIndex ||
        *at != std::floor(*at)) {
      Set(name, ctx, std::nullopt);
      return true;
    }
    std::vector<ScriptValue> items = ItemsOf(*array);
    const auto k = static_cast<std::size_t>(*at);
    if (items.size() <= k) items.resize(k + 1);
    items[k] = *v;
    ScriptValue changed(Kind::kArray, {}, std::move(items));
    Set(name, ctx, ScriptValue(Kind::kArray, ScriptString(changed), ItemsOf(changed)));
    return true;
  }

  // Passes over the rest of an expression (to a ';', a ',' when
  // `stop_at_comma`, a closing bracket of an outer level, or a line end that
  // ends it), noting every global it changes and reading function bodies.
  void Scan(const Context& ctx, bool stop_at_comma) {
    int depth = 0;
    const std::size_t start = i_;
    while (!AtEnd()) {
      const Token& t = t_[i_];
      if (depth == 0) {
        if (t.Is(";") || (stop_at_comma && t.Is(","))) return;
        if (i_ > start && t.line_before && t.type != Token::Type::kPunct && EndsValue(t_[i_ - 1])) return;
      }
      if (t.Is("(") || t.Is("[") || t.Is("{")) {
        ++depth;
      } else if (t.Is(")") || t.Is("]") || t.Is("}")) {
        if (depth == 0) return;
        --depth;
      } else if (t.IsName("function")) {
        ++i_;
        Function(ctx);
        continue;
      } else if (t.type == Token::Type::kName && !(i_ > 0 && t_[i_ - 1].Is("."))) {
        NoteChange(ctx);
      }
      ++i_;
    }
  }

  static bool EndsValue(const Token& t) {
    if (t.type != Token::Type::kPunct) return true;
    return t.Is(")") || t.Is("]") || t.Is("}") || t.Is("++") || t.Is("--");
  }

  // At a name inside an expression: a = .., a += .., a++, --a, a[..] = ..,
  // a.b = .., a.push(..) change the global a.
  void NoteChange(const Context& ctx) {
    const Token& name = t_[i_];
    const Token* next = Peek(1);
    bool changes = i_ > 0 && (t_[i_ - 1].Is("++") || t_[i_ - 1].Is("--"));
    if (next != nullptr) {
      if (IsAssignment(*next) || next->Is("++") || next->Is("--")) changes = true;
      if (next->Is(".") && Peek(2) != nullptr && Peek(3) != nullptr) {
        changes = changes || IsAssignment(*Peek(3)) || (Peek(3)->Is("(") && IsMutatingMethod(Peek(2)->text));
      }
      if (next->Is("[")) {
        const bool was_changed = changes;
        int depth = 0;
        changes = true;  // unless its end is found
        for (std::size_t k = i_ + 1; k < t_.size() && k < i_ + kMaxLookAhead; ++k) {
          if (t_[k].Is("[")) ++depth;
          if (t_[k].Is("]") && --depth == 0) {
            changes = was_changed || (k + 1 < t_.size() && IsAssignment(t_[k + 1]));
            break;
          }
        }
      }
    }
    if (changes) Changed(name.text, ctx);
  }

  // --- values ---

  std::optional<ScriptValue> Sum(int nesting) {
    std::optional<ScriptValue> v = Unary(nesting);
    while (v && PeekIs("+")) {
      ++i_;
      const std::optional<ScriptValue> right = Unary(nesting);
      if (!right) return std::nullopt;
      v = Add(*v, *right);
    }
    return v;
  }

  std::optional<ScriptValue> Unary(int nesting) {
    if (nesting > kMaxNesting) return std::nullopt;
    if (PeekIs("-") || PeekIs("+")) {
      const bool negative = PeekIs("-");
      ++i_;
      const std::optional<ScriptValue> v = Unary(nesting + 1);
      const std::optional<double> d = v ? NumberOf(*v) : std::nullopt;
      if (!d) return std::nullopt;
      return ScriptValue(Kind::kNumber, NumberText(negative ? -*d : *d));
    }
    return Primary(nesting);
  }

  std::optional<ScriptValue> Primary(int nesting) {
    if (AtEnd() || nesting > kMaxNesting) return std::nullopt;
    const Token& t = t_[i_];
    switch (t.type) {
      case Token::Type::kString:
        if (!t.valid) return std::nullopt;
        ++i_;
        return ScriptValue(Kind::kString, t.value);
      case Token::Type::kNumber: {
        ++i_;
        return Number(t.text);
      }
      case Token::Type::kName: return Named(nesting);
      case Token::Type::kPunct:
        if (t.Is("[")) return ArrayLiteral(nesting);
        if (t.Is("{")) return ObjectLiteral(nesting);
        if (t.Is("(")) {
          ++i_;
          std::optional<ScriptValue> v = Sum(nesting + 1);
          if (!v || !PeekIs(")")) return std::nullopt;
          ++i_;
          return v;
        }
        return std::nullopt;
      default: return std::nullopt;
    }
  }

  static std::optional<ScriptValue> Number(std::string_view token) {
    double v = 0;
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
      uint64_t h = 0;
      const auto [end, ec] = std::from_chars(token.data() + 2, token.data() + token.size(), h, 16);
      if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
      v = static_cast<double>(h);
    } else {
      std::string padded;
      if (!token.empty() && token[0] == '.') {  // from_chars wants a digit first
        padded.assign(1, '0').append(token);
        token = padded;
      }
      const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
      if (token.empty() || ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
    }
    return ScriptValue(Kind::kNumber, NumberText(v));
  }

  std::optional<ScriptValue> Named(int nesting) {
    const std::size_t start = i_;
    const std::string_view word = t_[i_++].text;
    if (word == "true") return ScriptValue(Kind::kBoolean, "True");
    if (word == "false") return ScriptValue(Kind::kBoolean, "False");
    if (word == "null") return ScriptValue(Kind::kNull, "");
    if (word == "undefined") return ScriptValue();
    if (word == "new") {
      if (!PeekName("Array")) return std::nullopt;
      ++i_;
      return NewArray(start, nesting);
    }
    const ScriptValue* v = Readable(word);
    if (v == nullptr) return std::nullopt;
    if (!PeekIs("[")) return *v;
    ++i_;
    const std::optional<ScriptValue> index = Sum(nesting + 1);
    const std::optional<double> at = index ? NumberOf(*index) : std::nullopt;
    if (!at || !PeekIs("]") || v->GetKind() != Kind::kArray || *at < 0 || *at != std::floor(*at) ||
        *at >= kMaxArrayLength) {
      return std::nullopt;
    }
    ++i_;
    return v->Item(static_cast<int32_t>(*at));
  }

  std::string Written(std::size_t first, std::size_t end) const {
    if (first >= end) return {};
    const char* from = t_[first].text.data();
    const char* to = t_[end - 1].text.data() + t_[end - 1].text.size();
    return std::string(from, static_cast<std::size_t>(to - from));
  }

  // Elements up to `close`; an empty place between commas is undefined.
  std::optional<std::vector<ScriptValue>> Elements(std::string_view close, int nesting) {
    std::vector<ScriptValue> items;
    ++i_;
    for (;;) {
      if (AtEnd()) return std::nullopt;
      if (PeekIs(close)) {
        ++i_;
        return items;
      }
      if (PeekIs(",")) {
        items.emplace_back();
        ++i_;
        continue;
      }
      std::optional<ScriptValue> item = Sum(nesting + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      if (PeekIs(",")) {
        ++i_;
      } else if (!PeekIs(close)) {
        return std::nullopt;
      }
    }
  }

  std::optional<ScriptValue> ArrayLiteral(int nesting) {
    const std::size_t start = i_;
    std::optional<std::vector<ScriptValue>> items = Elements("]", nesting);
    if (!items) return std::nullopt;
    return ScriptValue(Kind::kArray, Written(start, i_), std::move(*items));
  }

  std::optional<ScriptValue> NewArray(std::size_t start, int nesting) {
    if (!PeekIs("(")) return std::nullopt;
    std::optional<std::vector<ScriptValue>> items = Elements(")", nesting);
    if (!items) return std::nullopt;
    // new Array(n) makes n empty places.
    if (items->size() == 1 && items->front().GetKind() == Kind::kNumber) {
      const std::optional<double> n = NumberOf(items->front());
      if (!n || *n < 0 || *n > kMaxArrayLength || *n != std::floor(*n)) return std::nullopt;
      items->assign(static_cast<std::size_t>(*n), ScriptValue());
    }
    return ScriptValue(Kind::kArray, Written(start, i_), std::move(*items));
  }

  std::optional<ScriptValue> ObjectLiteral(int nesting) {
    const std::size_t start = i_;
    ++i_;
    for (;;) {
      if (AtEnd()) return std::nullopt;
      if (PeekIs("}")) {
        ++i_;
        return ScriptValue(Kind::kObject, Written(start, i_));
      }
      const Token& key = t_[i_];
      if (key.type != Token::Type::kName && key.type != Token::Type::kNumber &&
          !(key.type == Token::Type::kString && key.valid)) {
        return std::nullopt;
      }
      ++i_;
      if (!PeekIs(":")) return std::nullopt;
      ++i_;
      if (!Sum(nesting + 1)) return std::nullopt;
      if (PeekIs(",")) ++i_;
    }
  }

  std::vector<Token> t_;
  std::size_t i_ = 0;
  int depth_ = 0;
  ScriptGlobals& globals_;
};

}  // namespace

const ScriptValue* FindScriptGlobal(const ScriptGlobals& globals, std::string_view name) {
  if (globals.unreadable) return nullptr;
  const auto it = globals.names.find(std::string(name));
  if (it == globals.names.end() || !it->second.readable || it->second.changed_by_function) return nullptr;
  return &it->second.value;
}

void ReadScriptGlobals(std::string_view script, ScriptGlobals& globals) {
  Reader(TokenizeScript(script), globals).Run();
}

}  // namespace html::detail
