#pragma once
// The prepared statements of one SQLite session, kept by their SQL text so
// that a statement run again is not parsed again. A statement in use is
// lent out and reset when given back, so none keeps a read snapshot open
// between uses: a held session sees what other sessions wrote since.
// SQLite prepares a kept statement again by itself after a schema change.

#include <sqlite3.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace db::sqlite {

struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 64;
  // Long texts are one-off statements (lists of IDs): they are not kept.
  static constexpr std::size_t kLongestKept = 2000;
  static bool Keeps(std::string_view sql) { return sql.size() <= kLongestKept; }

  // A statement lent out of the cache, or one that is not kept (held by
  // the lease alone); reset when the lease ends, and dropped from the cache
  // when the use failed.
  class Lease {
   public:
    Lease() = default;
    Lease(StatementCache* cache, std::string_view sql, sqlite3_stmt* kept) : cache_(cache), sql_(sql), stmt_(kept) {}
    explicit Lease(StmtHandle own) : own_(std::move(own)), stmt_(own_.get()) {}
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }
    // The use failed: the statement leaves the cache.
    void Failed() { failed_ = true; }

   private:
    void Return();
    StatementCache* cache_ = nullptr;
    std::string_view sql_;
    StmtHandle own_;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
  };

  // The kept statement of exactly this text; an empty lease when none.
  Lease Find(std::string_view sql);
  // Keeps stmt under its text (the least recently kept goes when full) and
  // lends it out.
  Lease Keep(std::string_view sql, StmtHandle stmt);
  void Clear();
  std::size_t Size() const { return map_.size(); }

 private:
  struct Entry {
    StmtHandle stmt;
    std::list<std::string>::iterator order;
  };
  void Drop(std::string_view sql);

  // Keys in the order they were kept; the map's keys are views of these.
  std::list<std::string> order_;
  std::unordered_map<std::string_view, Entry> map_;
};

}  // namespace db::sqlite
