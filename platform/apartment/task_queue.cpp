#include "platform/apartment/task_queue.h"

#include <utility>

namespace apt {

TaskQueue::~TaskQueue() {
  while (!Empty()) PopFront();
}

void TaskQueue::PushBack(std::unique_ptr<Task> task) noexcept {
  if (!task) return;
  Task* const added = task.get();
  if (tail_) {
    tail_->next_ = std::move(task);
  } else {
    head_ = std::move(task);
  }
  tail_ = added;
  ++size_;
}

std::unique_ptr<Task> TaskQueue::PopFront() noexcept {
  if (!head_) return nullptr;
  std::unique_ptr<Task> front = std::move(head_);
  head_ = std::move(front->next_);
  if (!head_) tail_ = nullptr;
  --size_;
  return front;
}

}  // namespace apt
