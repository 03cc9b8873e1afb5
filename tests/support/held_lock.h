#pragma once
// A flock held on a file by a child process of its own, as another program
// (`flock -x FILE sleep 300`) holds one, until the object goes.

#include <sys/types.h>

#include <string>

namespace testsupport {

class LockHeldElsewhere {
 public:
  // operation: LOCK_EX or LOCK_SH. Returns once the child holds the lock.
  LockHeldElsewhere(const std::string& path, int operation);
  ~LockHeldElsewhere();
  LockHeldElsewhere(const LockHeldElsewhere&) = delete;
  LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

  bool Held() const { return held_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;  // the child lets go when this end closes
  bool held_ = false;
};

}  // namespace testsupport
