// The worker threads of the bridge's asynchronous commands. Every thread is owned here: none is
// detached, and finished ones are joined when the next one starts.
//
// Shutdown cancels, then joins: StopAndJoin requests a stop on every worker's std::stop_token and
// waits for each to return. A worker's work must therefore watch its token in every wait that is
// not bounded by a short time-out of its own (the host's waits do: curl's progress callback, the
// VELI start-up polls, the DevTools connection shut down by a stop callback). Waits bounded by
// their own time-out (a DevTools HTTP answer, 3 s at most) may run to that time-out.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace halovarde::bridge {

class Workers {
 public:
  using Work = std::function<void(std::stop_token stop)>;

  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() { StopAndJoin(); }

  // Runs `work` on a new thread. False, without running it, once StopAndJoin has begun. Throws
  // std::system_error when the thread cannot start. Thread-safe.
  bool Start(Work work);

  // Requests a stop on every worker, then joins them all; later Start calls are refused.
  // Call it from a thread that is not a worker. Idempotent.
  void StopAndJoin();

  // Workers started and not yet joined (finished ones included until the next Start).
  std::size_t size() const;

 private:
  struct Worker {
    std::atomic<bool> finished{false};
    std::jthread thread;
  };
  // Joins and forgets the workers that have returned. Needs mutex_.
  void ReapFinished();

  mutable std::mutex mutex_;
  std::list<std::unique_ptr<Worker>> workers_;
  bool stopping_ = false;
};

}  // namespace halovarde::bridge
