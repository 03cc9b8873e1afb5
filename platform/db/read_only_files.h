#pragma once
// A command that only reads may run on a database file in a folder it may
// not write: SQLite in WAL mode makes its -wal and -shm files beside the
// database even to read. While a ReadOnlyFiles lives on a thread, the SQLite
// files that thread opens in such a folder are opened for reading only;
// without a -wal file there (no writer can make one in that folder either)
// the file is read as it stands.

namespace db {

class ReadOnlyFiles {
 public:
  ReadOnlyFiles();
  ~ReadOnlyFiles();
  ReadOnlyFiles(const ReadOnlyFiles&) = delete;
  ReadOnlyFiles& operator=(const ReadOnlyFiles&) = delete;

  // Whether one lives on the calling thread.
  static bool Active();
};

}  // namespace db
