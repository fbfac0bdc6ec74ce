// The HTTP/1.1 server: Beast on Asio. I/O threads own the sockets (keep-alive, limits,
// time-outs, WebSocket framing, event streams); ordinary handlers run on a worker pool through
// the dispatcher, while answers that need no database (health, the client's files, refusals) are
// written by the I/O thread itself. The live channel's upgrade is refused to a foreign page
// origin; a socket follows its session (closed with 4401 once it ends) and receives only the
// events its member may see. Stop() is graceful: no new connections, in-flight requests finish, idle
// keep-alive connections and streams are closed.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/http/dispatcher.h"
#include "core/live/hub.h"

namespace halovarde::http {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8080;  // 0: any free port (tests)
  unsigned io_threads = 2;
  unsigned worker_threads = 8;
  std::size_t max_json_body_bytes = 2 * 1024 * 1024;
  // Larger JSON limits for a few exact paths (photos sent as base64).
  std::map<std::string, std::size_t> json_body_limits;
  std::size_t max_upload_bytes = 64 * 1024 * 1024;
  std::size_t max_header_bytes = 16 * 1024;
  std::filesystem::path temp_dir = std::filesystem::temp_directory_path();
  std::chrono::seconds idle_timeout{60};
  std::chrono::seconds request_timeout{300};
  bool log_requests = true;
  // How often a live socket checks its session again besides the signals of ended sessions.
  std::chrono::milliseconds live_session_recheck{std::chrono::seconds(60)};
};

class Server {
 public:
  Server(Dispatcher& dispatcher, live::Hub& hub, ServerOptions options);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();

  // Binds and starts the threads; returns once the port is listening. Throws on bind failure.
  void Start();
  std::uint16_t port() const;
  // Graceful stop; returns when every connection has ended or `grace` has passed.
  void Stop(std::chrono::seconds grace = std::chrono::seconds(30));
  // Blocks until SIGTERM or SIGINT arrives, then stops gracefully.
  void RunUntilSignal();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace halovarde::http
