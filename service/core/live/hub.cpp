/*
 * Keeps callbacks in a table under one mutex and fans each event out to those whose organisation,
 * and user when the event names one, match. Publish delivers here first and then calls the
 * forwarder; DeliverLocal leaves the forwarder out, so an event received from another instance is
 * not sent round again.
 */
#include "core/live/hub.h"

#include <vector>

namespace halovarde::live {

LiveEvent SessionsChanged(std::string organization_id, std::optional<std::string> user_id) {
  LiveEvent e{std::move(organization_id), std::move(user_id), {}};
  e.session_check = true;
  return e;
}

std::unique_ptr<Hub::Subscription> Hub::Subscribe(std::string organization_id, std::string user_id, Callback cb) {
  std::lock_guard lock(mu_);
  auto id = next_id_++;
  entries_.emplace(id, Entry{std::move(organization_id), std::move(user_id), std::move(cb)});
  return std::make_unique<Subscription>(*this, id);
}

void Hub::Unsubscribe(std::uint64_t id) {
  std::lock_guard lock(mu_);
  entries_.erase(id);
}

void Hub::Publish(const LiveEvent& event) {
  DeliverLocal(event);
  std::function<void(const LiveEvent&)> forward;
  {
    std::lock_guard lock(mu_);
    forward = forwarder_;
  }
  if (forward) forward(event);
}

void Hub::DeliverLocal(const LiveEvent& event) {
  // Callbacks are copied and run without the lock, so one may subscribe or unsubscribe without
  // deadlock. A copied callback can still run just after its subscription is gone.
  std::vector<Callback> targets;
  {
    std::lock_guard lock(mu_);
    for (const auto& [id, e] : entries_) {
      if (e.organization_id != event.organization_id) continue;
      if (event.user_id && *event.user_id != e.user_id) continue;
      targets.push_back(e.cb);
    }
  }
  for (auto& cb : targets) cb(event);
}

void Hub::SetForwarder(std::function<void(const LiveEvent&)> forwarder) {
  std::lock_guard lock(mu_);
  forwarder_ = std::move(forwarder);
}

std::size_t Hub::subscriber_count() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

}  // namespace halovarde::live
