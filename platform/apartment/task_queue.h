#pragma once
// First in, first out, linked through the tasks themselves: a task made
// while there was memory can always be queued, a release in a destructor or
// a failure's report among them.

#include <cstddef>
#include <memory>

#include "platform/apartment/task.h"

namespace apt {

class TaskQueue {
 public:
  TaskQueue() = default;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;
  // Drops what is left one by one (a long chain does not recurse).
  ~TaskQueue();

  void PushBack(std::unique_ptr<Task> task) noexcept;
  // Null when empty.
  std::unique_ptr<Task> PopFront() noexcept;
  bool Empty() const noexcept { return head_ == nullptr; }
  std::size_t Size() const noexcept { return size_; }

 private:
  std::unique_ptr<Task> head_;
  Task* tail_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace apt
