#include "platform/db/sqlite/statement_cache.h"

#include <utility>

namespace db::sqlite {

StatementCache::Lease::Lease(Lease&& other) noexcept
    : cache_(std::exchange(other.cache_, nullptr)),
      sql_(other.sql_),
      own_(std::move(other.own_)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      failed_(other.failed_) {}

StatementCache::Lease& StatementCache::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    Return();
    cache_ = std::exchange(other.cache_, nullptr);
    sql_ = other.sql_;
    own_ = std::move(other.own_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    failed_ = other.failed_;
  }
  return *this;
}

StatementCache::Lease::~Lease() { Return(); }

void StatementCache::Lease::Return() {
  if (stmt_ == nullptr) return;
  // Ends the statement's read or write before anything else runs.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (cache_ != nullptr && failed_) cache_->Drop(sql_);
  stmt_ = nullptr;
  cache_ = nullptr;
  own_.reset();
}

StatementCache::Lease StatementCache::Find(std::string_view sql) {
  const auto it = map_.find(sql);
  if (it == map_.end()) return {};
  return Lease(this, it->first, it->second.stmt.get());
}

StatementCache::Lease StatementCache::Keep(std::string_view sql, StmtHandle stmt) {
  if (map_.size() >= kCapacity) Drop(order_.front());
  order_.emplace_back(sql);
  const std::string_view key = order_.back();
  sqlite3_stmt* raw = stmt.get();
  map_.emplace(key, Entry{std::move(stmt), std::prev(order_.end())});
  return Lease(this, key, raw);
}

void StatementCache::Drop(std::string_view sql) {
  const auto it = map_.find(sql);
  if (it == map_.end()) return;
  const auto order = it->second.order;
  map_.erase(it);  // finalizes before its key's text goes
  order_.erase(order);
}

void StatementCache::Clear() {
  map_.clear();
  order_.clear();
}

}  // namespace db::sqlite
