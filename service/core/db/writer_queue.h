// One writer at a time for a database inside this process, admitted in arrival order.
// Waiting writers sleep on their own condition variable and are woken one by one when the
// writer before them releases, so nobody polls the database's lock.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace halovarde::db {

class WriterQueue {
 public:
  // Blocks until the calling thread is the writer, or `patience` has passed. Returns true when
  // admitted (the caller must Release), false when not: on time-out, or when this thread is
  // already the writer through another connection (the database's own lock then decides).
  // Thread-safe.
  bool Acquire(std::chrono::milliseconds patience);
  // Hands the turn to the longest-waiting writer. Only the admitted thread calls it.
  void Release();
  // How many threads wait for their turn now.
  std::size_t Waiting();

 private:
  struct Waiter {
    std::condition_variable cv;
    bool admitted = false;
  };
  std::mutex mu_;
  bool held_ = false;
  std::thread::id owner_;
  std::deque<Waiter*> waiting_;
};

}  // namespace halovarde::db
