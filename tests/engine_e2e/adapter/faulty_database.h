#pragma once
// An SQLite database class whose connection opens fail with the generic
// failure code E_FAIL while the calling thread has failures armed: the seam
// through which the end-to-end tests make case saves fail. Unarmed, it is
// the embedded default as it stands.

#include <cstdint>
#include <string>
#include <vector>

#include "dal/dialects/sqlite_database.h"

namespace e2e {

inline constexpr const char* kFaultyDatabaseClass = "CFaultySqliteDatabase";

class CFaultySqliteDatabase : public korm::dal::CSqliteDatabase {
 public:
  std::string TypeName() const override { return kFaultyDatabaseClass; }
  bool OpenConnection(db::ConnectionRef* conn = nullptr) override;

  // The next count opens on the calling thread fail with description;
  // their clock ticks are kept under key.
  static void ArmFailures(int count, const std::string& description, const std::string& key);
  // Clock ticks of the refused opens armed under key, in order.
  static std::vector<uint32_t> RefusedAt(const std::string& key);
  static void ClearRecords();
};

// Registers the class as "KormDal.CFaultySqliteDatabase", the name a
// configuration's database element gives as class="CFaultySqliteDatabase".
void RegisterFaultyDatabase();

}  // namespace e2e
