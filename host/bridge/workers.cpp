/*
 * Runs each piece of work on a thread of its own and keeps that thread in a list until it is
 * joined, under one mutex shared by starting, counting and stopping.
 */
#include "bridge/workers.h"

namespace halovarde::bridge {

bool Workers::Start(Work work) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  ReapFinished();
  auto worker = std::make_unique<Worker>();
  Worker* self = worker.get();
  worker->thread = std::jthread([self, work = std::move(work)](std::stop_token stop) {
    work(stop);
    // Set after the work has returned, so ReapFinished, which joins while holding the mutex, does
    // not wait for running work.
    self->finished = true;
  });
  workers_.push_back(std::move(worker));
  return true;
}

void Workers::StopAndJoin() {
  std::list<std::unique_ptr<Worker>> running;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // The joins below run on this private list with the mutex released, so size and Start are not
    // blocked while workers wind down.
    running.swap(workers_);
  }
  for (auto& worker : running) worker->thread.request_stop();
  for (auto& worker : running) worker->thread.join();
}

std::size_t Workers::size() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

void Workers::ReapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if ((*it)->finished) {
      (*it)->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace halovarde::bridge
