/*
 * Passes a single writer slot from thread to thread under one mutex; Release leaves held_ set
 * while someone waits, so a newcomer cannot slip in before the admitted thread wakes.
 */
#include "core/db/writer_queue.h"

#include <algorithm>

namespace halovarde::db {

bool WriterQueue::Acquire(std::chrono::milliseconds patience) {
  std::unique_lock lock(mu_);
  auto self = std::this_thread::get_id();
  if (held_ && owner_ == self) return false;
  if (!held_) {
    held_ = true;
    owner_ = self;
    return true;
  }
  Waiter me;
  waiting_.push_back(&me);
  if (!me.cv.wait_for(lock, patience, [&] { return me.admitted; })) {
    // The deque points at this stack frame's Waiter, so the entry must go before returning.
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &me));
    return false;
  }
  owner_ = self;
  return true;
}

void WriterQueue::Release() {
  std::lock_guard lock(mu_);
  if (waiting_.empty()) {
    held_ = false;
    owner_ = {};
    return;
  }
  Waiter* next = waiting_.front();
  waiting_.pop_front();
  next->admitted = true;
  owner_ = {};
  // Notified under the lock, because the woken thread destroys this condition variable when it
  // returns.
  next->cv.notify_one();
}

std::size_t WriterQueue::Waiting() {
  std::lock_guard lock(mu_);
  return waiting_.size();
}

}  // namespace halovarde::db
