#include "platform/db/lock_wait.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <utility>

namespace db {
namespace {

// A fixed bound (negative: none), or the source that gives it.
std::atomic<int32_t> g_lockWait{-1};
std::atomic<int32_t (*)()> g_lockWaitSource{nullptr};

constexpr std::string_view kTablePrefix = "held table ";
constexpr std::string_view kRowsPrefix = "held rows of ";

std::string Upper(std::string_view word) {
  std::string out(word);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

// The statement's words and names, literals and comments left out; a
// quoted name (`x`, "x", [x]) is one word without its quotes.
std::vector<std::string> Words(std::string_view sql) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'') {
      for (++i; i < sql.size(); ++i) {
        if (sql[i] != '\'') continue;
        if (i + 1 < sql.size() && sql[i + 1] == '\'') {
          ++i;
          continue;
        }
        break;
      }
      ++i;
      words.emplace_back("'");
    } else if (c == '`' || c == '"' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const std::size_t end = sql.find(close, i + 1);
      const std::size_t stop = end == std::string_view::npos ? sql.size() : end;
      std::string name(sql.substr(i + 1, stop - i - 1));
      // A qualified name continues the word before its dot.
      if (!words.empty() && words.back().ends_with('.')) {
        words.back() += name;
      } else {
        words.push_back(std::move(name));
      }
      i = stop + 1;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
      std::size_t end = i;
      while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_' ||
                                  sql[end] == '$'))
        ++end;
      std::string word(sql.substr(i, end - i));
      if (!words.empty() && words.back().ends_with('.')) {
        words.back() += word;
      } else {
        words.push_back(std::move(word));
      }
      i = end;
    } else if (c == '.' && !words.empty() && words.back() != "'") {
      words.back() += '.';
      ++i;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      words.emplace_back(1, c);
      ++i;
    } else {
      ++i;
    }
  }
  return words;
}

bool IsName(const std::string& word) {
  return !word.empty() && word != "'" && (std::isalnum(static_cast<unsigned char>(word[0])) || word[0] == '_');
}

}  // namespace

std::optional<int32_t> StatementLockWait() {
  int32_t (*const source)() = g_lockWaitSource.load();
  const int32_t seconds = source ? std::max(source(), 0) : g_lockWait.load();
  if (seconds < 0) return std::nullopt;
  return seconds;
}

ScopedStatementLockWait::ScopedStatementLockWait(int32_t seconds)
    : previousSeconds_(g_lockWait.exchange(std::max(seconds, 0))), previousSource_(g_lockWaitSource.exchange(nullptr)) {}

ScopedStatementLockWait::ScopedStatementLockWait(int32_t (*seconds)())
    : previousSeconds_(g_lockWait.exchange(-1)), previousSource_(g_lockWaitSource.exchange(seconds)) {}

ScopedStatementLockWait::~ScopedStatementLockWait() {
  g_lockWaitSource = previousSource_;
  g_lockWait = previousSeconds_;
}

std::vector<std::string> StatementTables(std::string_view sql) {
  std::vector<std::string> words = Words(sql);
  // SET STATEMENT var=value, ... FOR statement
  if (words.size() > 2 && Upper(words[0]) == "SET" && Upper(words[1]) == "STATEMENT") {
    const auto at = std::find_if(words.begin() + 2, words.end(), [](const std::string& w) { return Upper(w) == "FOR"; });
    words.erase(words.begin(), at == words.end() ? at : at + 1);
  }
  std::vector<std::string> tables;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string word = Upper(words[i]);
    if (word != "FROM" && word != "JOIN" && word != "UPDATE" && word != "INTO" && word != "TABLE") continue;
    // FOR UPDATE and ON DUPLICATE KEY UPDATE name no table.
    if (word == "UPDATE" && i > 0 && (Upper(words[i - 1]) == "FOR" || Upper(words[i - 1]) == "KEY")) continue;
    std::size_t at = i + 1;
    // CREATE TABLE IF NOT EXISTS name, DROP TABLE IF EXISTS name
    if (Upper(words[at]) == "IF") {
      while (at < words.size() && Upper(words[at]) != "EXISTS") ++at;
      if (++at >= words.size()) continue;
    }
    std::string name = words[at];
    if (!IsName(name)) continue;
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
    if (name.empty() || std::find(tables.begin(), tables.end(), name) != tables.end()) continue;
    tables.push_back(std::move(name));
  }
  return tables;
}

std::string HeldLockSource(const HeldLock& held) {
  return std::string(held.wholeTable ? kTablePrefix : kRowsPrefix) + held.table;
}

std::optional<HeldLock> ReadHeldLockSource(std::string_view source) {
  for (const bool whole : {true, false}) {
    const std::string_view prefix = whole ? kTablePrefix : kRowsPrefix;
    if (source.starts_with(prefix) && source.size() > prefix.size())
      return HeldLock{std::string(source.substr(prefix.size())), whole};
  }
  return std::nullopt;
}

}  // namespace db
