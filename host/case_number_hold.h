#pragma once
// Makes a duplicate check and the insert it allows one step across hosts,
// for case add and the list walks alike: without it two hosts storing one
// number at once both find it missing and both store it. On a server
// database a lock of the server per site, column and number (what every
// spelling of its documents shares: "7654321" and "7,654,321" wait for each
// other; a case's own number and the number it is numbered from are one
// column) is held meanwhile; a SQLite file's writers take turns in a
// transaction (BEGIN IMMEDIATE).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dal/relational_database.h"
#include "dal/session_hold.h"
#include "engine/runtime/listed_case_holds.h"
#include "platform/db/connection.h"

namespace brivo::host {

struct HeldNumber {
  std::string column;  // "AppNO", "IPNO" for the pair that names one patent
  std::string words;   // the name of its kind, in the run's language
  std::string number;  // as stored
  std::string key;     // what the keys of every document of its number share (NumberOfKey)
};

// The words a hold's refusal says, looked up on the main thread.
struct NumberHoldTexts {
  std::string cannotHold;
  std::string beingStored;
  // The name of each kind of number (IPNOTypeEnum order).
  std::vector<std::string> words;
  static NumberHoldTexts Current();
};

// How number, of IPNOTypeEnum type on site, is held.
HeldNumber NumberToHold(int32_t site, int32_t type, const std::string& number, const NumberHoldTexts& texts);

class CaseNumberHold final : public NumberHold {
 public:
  // Holds numbers of site in the case database. Throws std::runtime_error
  // when another host holds one for longer than the wait, or the server
  // cannot be asked.
  CaseNumberHold(const korm::dal::RelationalDatabaseRef& database, int32_t site,
                 const std::vector<HeldNumber>& numbers, const NumberHoldTexts& texts);
  // Undoes what was not committed; the server's locks go with their session.
  ~CaseNumberHold() override;
  CaseNumberHold(const CaseNumberHold&) = delete;
  CaseNumberHold& operator=(const CaseNumberHold&) = delete;

  // Ends the step, the case stored.
  void Commit() override;

 private:
  korm::dal::RelationalDatabaseRef database_;
  std::optional<korm::dal::SessionHold> open_;
  bool began_ = false;
  db::ConnectionRef serverSession_;
};

}  // namespace brivo::host
