#pragma once
// The end of a run that met a full disk: the states the engine could not
// write are stored once the run has let go of the room its own writes held.

#include <map>
#include <set>
#include <string>

namespace brivo::host {

// Stores each case of unwritten (ID -> line) in error with its line, once
// the engine's threads ended: on a SQLite file after every session the
// thread kept is closed (their logs and shared memory files gone), through
// a fresh session of its own, a one-row write per case. Returns those
// whose write failed even so (the disk is still full); they stay as they are.
std::set<std::string> RecordUnwritten(const std::string& base, const std::string& user,
                                      const std::map<std::string, std::string>& unwritten);

// The cases a run did not start once a file system took no write (ID ->
// the state it had before the run; empty for none) keep that state for a
// later run: the run queued them (Waiting) and paused them at its end.
// Written as RecordUnwritten writes; a write that fails leaves the case as
// it stands.
void KeepStatesOfCasesNotStarted(const std::string& base, const std::string& user,
                                 const std::map<std::string, std::string>& earlier);

}  // namespace brivo::host
