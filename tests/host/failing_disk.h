#pragma once
// A disk that fills up under SQLite, in this process: while a FailingDisk
// is armed, every write SQLite makes to a file fails as it does on a disk
// with no room left (SQLITE_FULL). Files opened before it came keep
// working as they were.

namespace hosttest {

class FailingDisk {
 public:
  FailingDisk();
  ~FailingDisk();
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  // From any thread: the writes from now on fail (or work again).
  static void Fill(bool full);
};

}  // namespace hosttest
