// The live channel's in-process hub: events for an organisation (or one user in it) fanned out
// to every subscriber (WebSocket sessions, event streams). With PostgreSQL a bridge forwards
// events between service instances.
#pragma once
#include <boost/json/object.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace halovarde::live {

struct LiveEvent {
  std::string organization_id;
  std::optional<std::string> user_id;  // set: only that user's subscribers receive it
  boost::json::object payload;         // e.g. {"type":"voyage_changed","voyage_id":"…"}
  // The permission a subscriber's member needs to receive it; empty: every member addressed.
  std::string permission;
  // A signal, never sent to clients: sessions of the addressed members may have ended, so their
  // live sockets check their session again at once.
  bool session_check = false;
};

// The signal a write that ends sessions queues (sign-out, a revoked session, a password changed,
// a member disabled, an organisation suspended); without a user, every member of the
// organisation.
LiveEvent SessionsChanged(std::string organization_id, std::optional<std::string> user_id = std::nullopt);

class Hub {
 public:
  using Callback = std::function<void(const LiveEvent&)>;

  // Unsubscribes when destroyed. Callbacks run on the publishing thread: keep them short
  // (post to the subscriber's own executor).
  class Subscription {
   public:
    Subscription(Hub& hub, std::uint64_t id) : hub_(hub), id_(id) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { hub_.Unsubscribe(id_); }

   private:
    Hub& hub_;
    std::uint64_t id_;
  };

  std::unique_ptr<Subscription> Subscribe(std::string organization_id, std::string user_id, Callback cb);
  // Delivers here and hands the event to the forwarder (other instances).
  void Publish(const LiveEvent& event);
  // Delivers to this instance's subscribers only (used by the forwarder's receiving side).
  void DeliverLocal(const LiveEvent& event);
  void SetForwarder(std::function<void(const LiveEvent&)> forwarder);
  std::size_t subscriber_count() const;

 private:
  struct Entry {
    std::string organization_id;
    std::string user_id;
    Callback cb;
  };
  void Unsubscribe(std::uint64_t id);

  mutable std::mutex mu_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Entry> entries_;
  std::function<void(const LiveEvent&)> forwarder_;
};

}  // namespace halovarde::live
