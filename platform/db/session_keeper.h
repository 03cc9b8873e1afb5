#pragma once
// A thread that works on SQLite files opens each of them once: while a
// keeper lives on the thread, a session of a SQLite file that a connection
// of the thread closes is kept open, and the thread's next open of that file
// (with the same connection time-out) takes it back. Each new session reads
// the schema again, and the last one to close checkpoints the log and
// removes it. The first keeper of a thread keeps; one made while it lives
// joins it. Kept sessions close with the keeper that keeps them. A session
// with a transaction still open (one begun as SQL text) is closed, not
// kept. A child process forked from the thread never takes, nor closes, the
// parent's sessions: SQLite sessions must not cross a fork.
//
// A database server's session is kept the same way when its connection
// asks for it (Connection::SetKeepServerSession): a login costs several
// round trips, which a slow link makes dear, so a thread keeps the sessions
// it closes (a few per server, login and time-outs) for its next opens,
// and a run's connections are its threads' and do not grow with its work.
// Being the thread's own, a kept session is never used by two threads. One
// that the server ended while it was kept (a restart, an idle session
// killed) is found so when it is taken back, without a round trip, and
// closed; the open then opens a new one.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/backend.h"

namespace db {

class SessionKeeper {
 public:
  SessionKeeper();
  ~SessionKeeper();
  SessionKeeper(const SessionKeeper&) = delete;
  SessionKeeper& operator=(const SessionKeeper&) = delete;

  // Sessions kept now (none for a keeper that joined another).
  std::size_t Kept() const { return kept_.size(); }

 private:
  friend class KeptSessions;
  friend void CloseKeptSession(const std::string& file);
  friend void CloseKeptSessions();
  struct Entry {
    std::string key;
    // The file's identity; both 0 for a server's session.
    dev_t device = 0;
    ino_t inode = 0;
    std::unique_ptr<Backend> session;
  };
  // Drops the sessions, closing only those of this process.
  void Forsake();
  // The process whose sessions these are: a child forked from the thread
  // holds a copy of the keeper.
  pid_t owner_ = 0;
  bool keeps_ = false;
  std::vector<Entry> kept_;
};

// What Connection asks of the calling thread's keeper.
class KeptSessions {
 public:
  // The key under which a session may be kept; empty while no keeper lives
  // on the thread, and for any session other than one of a SQLite file (an
  // in-memory database ends with its session) or, with keepServer, of a
  // database server.
  static std::string Key(const ConnectionString& connection, const OpenOptions& options, bool keepServer = false);
  // A kept session of that key when its file is still the one it opened,
  // or its server has not ended it; null otherwise.
  static std::unique_ptr<Backend> Take(const std::string& key);
  // Keeps the session when a keeper lives and holds no more of that key
  // than it keeps (one of a file, a few of a server); closes it otherwise.
  static void Give(const std::string& key, std::unique_ptr<Backend> session);
};

// Closes the session this thread keeps of the file, as every session of a
// file must be closed before the file is linked, moved or removed: a
// session's last commits may still be in its log, which it writes back into
// the file only on closing.
void CloseKeptSession(const std::string& file);

// Closes every session this thread keeps. The last session of a SQLite
// file to close writes its log back and removes the log and the shared
// memory file, which gives their room on the disk back.
void CloseKeptSessions();

// Removes a SQLite database file and its log files, closing first the
// session this thread keeps of it.
void RemoveSqliteFile(const std::string& file);

}  // namespace db
