#pragma once
// What a list walk holds while it stores a listed case, as the run's host
// gives it: the case's number, from the duplicate check to the insert (so
// that hosts walking one page at once store each number once), and the
// case itself, from before its first write to the run's end (so that no
// other run fetches, writes or deletes it meanwhile). Without holds given
// nothing is held.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dal/relational_database.h"

namespace brivo {

// Held while it lives; Commit ends the step with the case stored.
class NumberHold {
 public:
  virtual ~NumberHold() = default;
  virtual void Commit() = 0;
};

struct ListedCaseHolds {
  // Holds number (of IPNOTypeEnum type, on site) in database; throws when
  // another host holds it for too long or the database cannot be asked.
  std::function<std::unique_ptr<NumberHold>(const korm::dal::RelationalDatabaseRef& database, int32_t site,
                                            int32_t type, const std::string& number)>
      number;
  // Holds the case for the run (owner: its CreatedBy); empty when held,
  // else the refusal in one line: the case is then neither written nor
  // fetched.
  std::function<std::string(const std::string& id, const std::string& owner)> caseHold;
};

// The holds of the process's list run; empty ones take them away.
void SetListedCaseHolds(ListedCaseHolds holds);
ListedCaseHolds CurrentListedCaseHolds();

}  // namespace brivo
