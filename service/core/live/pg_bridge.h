// Shares live events between service instances on one PostgreSQL database: each publish is sent
// with NOTIFY, and a listening connection delivers other instances' events to the local hub.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/db/database.h"
#include "core/live/hub.h"

namespace halovarde::live {

class PgBridge {
 public:
  // Starts listening at once. Throws db::DbError when the listening connection cannot be opened.
  PgBridge(Hub& hub, std::shared_ptr<db::Database> db, std::string url);
  PgBridge(const PgBridge&) = delete;
  PgBridge& operator=(const PgBridge&) = delete;
  ~PgBridge();

 private:
  void Listen();
  void Forward(const LiveEvent& event);

  Hub& hub_;
  std::shared_ptr<db::Database> db_;
  std::string url_;
  std::string instance_id_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace halovarde::live
