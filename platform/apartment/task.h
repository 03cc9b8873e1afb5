#pragma once
// One unit of work queued for an apartment's thread.

#include <memory>

namespace apt {

class Task {
 public:
  Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  virtual ~Task() = default;
  // Runs on the apartment's thread. A task dropped without running (its
  // apartment ended first) is only destroyed; a call uses its destructor to
  // tell the waiting caller.
  virtual void Run() = 0;

 private:
  friend class TaskQueue;
  // The queue is linked through its tasks: queueing one takes no memory.
  std::unique_ptr<Task> next_;
};

}  // namespace apt
