/*
 * Carries live events between instances over PostgreSQL notifications. The hub calls Forward on
 * the publishing thread, which sends the event as JSON tagged with this instance's id; a thread of
 * its own runs Listen, which rebuilds events from other instances and hands them to DeliverLocal.
 */
#include "core/live/pg_bridge.h"

#include <libpq-fe.h>
#include <spdlog/spdlog.h>
#include <sys/select.h>

#include <boost/json.hpp>

#include "core/ids.h"

namespace halovarde::live {
namespace json = boost::json;
namespace {
constexpr const char* kChannel = "halovarde_live";
constexpr std::size_t kMaxPayload = 7900;  // PostgreSQL's NOTIFY limit is 8000 bytes
}  // namespace

PgBridge::PgBridge(Hub& hub, std::shared_ptr<db::Database> db, std::string url)
    : hub_(hub), db_(std::move(db)), url_(std::move(url)), instance_id_(NewUuid()) {
  hub_.SetForwarder([this](const LiveEvent& e) { Forward(e); });
  thread_ = std::thread([this] { Listen(); });
}

PgBridge::~PgBridge() {
  // The forwarder goes first so that later publishes no longer reach this object; the thread is
  // then joined before the members it uses are destroyed.
  hub_.SetForwarder(nullptr);
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void PgBridge::Forward(const LiveEvent& e) {
  json::object msg{{"i", instance_id_}, {"o", e.organization_id}, {"p", e.payload}};
  if (e.user_id) msg["u"] = *e.user_id;
  if (!e.permission.empty()) msg["r"] = e.permission;
  if (e.session_check) msg["s"] = true;
  std::string text = json::serialize(msg);
  // Local subscribers already have the event, as Publish delivers before forwarding; only other
  // instances miss it.
  if (text.size() > kMaxPayload) {
    spdlog::warn("live event too large to share with other instances ({} bytes)", text.size());
    return;
  }
  try {
    auto conn = db_->Acquire();
    conn->Query("SELECT pg_notify(?, ?)", {kChannel, text});
  } catch (const std::exception& ex) {
    spdlog::warn("cannot share a live event: {}", ex.what());
  }
}

void PgBridge::Listen() {
  while (!stop_) {
    PGconn* conn = PQconnectdb(url_.c_str());
    std::unique_ptr<PGconn, decltype(&PQfinish)> guard(conn, PQfinish);
    if (PQstatus(conn) != CONNECTION_OK) {
      spdlog::warn("live bridge cannot connect; retrying");
      // Two seconds in 100 ms slices, so that a stop is noticed early.
      for (int i = 0; i < 20 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    // LISTEN belongs to the connection, so it is issued again after every reconnect.
    PQclear(PQexec(conn, (std::string("LISTEN ") + kChannel).c_str()));
    while (!stop_ && PQstatus(conn) == CONNECTION_OK) {
      int sock = PQsocket(conn);
      fd_set set;
      // select changes the set and may change the timeout, so both are rebuilt each round; the 200
      // ms limit lets the loop see stop_.
      FD_ZERO(&set);
      FD_SET(sock, &set);
      timeval tv{0, 200000};
      if (select(sock + 1, &set, nullptr, nullptr, &tv) < 0) break;
      if (!PQconsumeInput(conn)) break;
      while (PGnotify* n = PQnotifies(conn)) {
        std::unique_ptr<PGnotify, decltype(&PQfreemem)> ng(n, PQfreemem);
        boost::system::error_code ec;
        auto v = json::parse(n->extra, ec);
        if (ec || !v.is_object()) continue;
        auto& o = v.as_object();
        // PostgreSQL also notifies the sender's own listening connection; without this test local
        // subscribers would get their events twice.
        if (auto* i = o.if_contains("i"); !i || !i->is_string() || i->as_string() == instance_id_) continue;
        LiveEvent e;
        if (auto* org = o.if_contains("o"); org && org->is_string()) e.organization_id = org->as_string();
        if (auto* u = o.if_contains("u"); u && u->is_string()) e.user_id = std::string(u->as_string());
        if (auto* p = o.if_contains("p"); p && p->is_object()) e.payload = p->as_object();
        if (auto* r = o.if_contains("r"); r && r->is_string()) e.permission = r->as_string();
        if (auto* c = o.if_contains("s"); c && c->is_bool()) e.session_check = c->as_bool();
        hub_.DeliverLocal(e);
      }
    }
  }
}

}  // namespace halovarde::live
