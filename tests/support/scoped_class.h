#pragma once
// A test's own class under a ProgID for the test's life; the class that
// stood there before comes back after, so later tests in the same program
// meet the real one.

#include <string>
#include <utility>

#include "platform/com/class_registry.h"

namespace testsupport {

class ScopedClass {
 public:
  ScopedClass(std::string progId, com::ClassRegistry::Factory factory)
      : progId_(std::move(progId)), before_(com::ClassRegistry::Instance().Find(progId_)) {
    com::ClassRegistry::Instance().Register(progId_, std::move(factory));
  }
  ~ScopedClass() {
    if (before_) com::ClassRegistry::Instance().Register(progId_, before_);
  }
  ScopedClass(const ScopedClass&) = delete;
  ScopedClass& operator=(const ScopedClass&) = delete;

 private:
  std::string progId_;
  com::ClassRegistry::Factory before_;
};

}  // namespace testsupport
