#pragma once
// Makes case add's duplicate check and the insert it allows one step
// across hosts: without it two hosts adding one number at once both find
// it missing and both store it. On a server database a lock of the server
// per site, column and number (what every spelling of its documents shares:
// "7654321" and "7,654,321" wait for each other; a case's own number and
// the number it is numbered from are one column) is held meanwhile; a
// SQLite file's writers take turns in a transaction (BEGIN IMMEDIATE).

#include <optional>
#include <string>
#include <vector>

#include "dal/session_hold.h"
#include "host/data_session.h"
#include "platform/db/connection.h"

namespace brivo::host {

struct HeldNumber {
  std::string column;  // "AppNO", "IPNO" for the pair that names one patent
  std::string words;   // language id of its name
  std::string number;  // as stored
  std::string key;     // what the keys of every document of its number share (NumberOfKey)
};

class CaseNumberHold {
 public:
  // Holds numbers of site in the session's case database. Throws
  // std::runtime_error when another host holds one for longer than the
  // wait, or the server cannot be asked.
  CaseNumberHold(DataSession& session, int site, const std::vector<HeldNumber>& numbers);
  // Undoes what was not committed; the server's locks go with their session.
  ~CaseNumberHold();
  CaseNumberHold(const CaseNumberHold&) = delete;
  CaseNumberHold& operator=(const CaseNumberHold&) = delete;

  // Ends the step, the case stored.
  void Commit();

 private:
  korm::dal::RelationalDatabaseRef database_;
  std::optional<korm::dal::SessionHold> open_;
  bool began_ = false;
  db::ConnectionRef serverSession_;
};

}  // namespace brivo::host
