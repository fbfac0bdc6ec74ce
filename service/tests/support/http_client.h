// A small blocking HTTP and WebSocket client for the service tests (real sockets on loopback).
#pragma once
#include <boost/json/value.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halovarde::testing {

struct HttpResult {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  boost::json::value Json() const;
  std::string Header(const std::string& lower_name) const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

class HttpClient {
 public:
  explicit HttpClient(std::uint16_t port) : port_(port) {}
  // One request on a fresh connection.
  HttpResult Send(const std::string& method, const std::string& target, const std::string& body = "",
                  const Headers& headers = {}) const;
  HttpResult Get(const std::string& target, const Headers& headers = {}) const { return Send("GET", target, "", headers); }
  HttpResult PostJson(const std::string& target, const boost::json::value& body, Headers headers = {}) const;
  HttpResult PatchJson(const std::string& target, const boost::json::value& body, Headers headers = {}) const;
  // Sends raw bytes and reads until the server closes (for malformed-request tests).
  std::string SendRaw(const std::string& bytes) const;
  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_;
};

// A live-channel client. Messages are read with a time-out so a test never hangs.
class WsClient {
 public:
  // Throws when the upgrade is refused. `headers` go with the upgrade request (e.g. Origin).
  WsClient(std::uint16_t port, const std::string& target, const Headers& headers = {});
  ~WsClient();
  // The next text message, or nothing on time-out or close.
  std::optional<std::string> Read(std::chrono::milliseconds timeout);
  // The close code once the server closed the socket (after Read returned nothing).
  std::optional<int> close_code() const { return close_code_; }
  void Send(const std::string& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::optional<int> close_code_;
};

// The `type` of the socket's next message, or "" on time-out or close.
std::string NextType(WsClient& ws, std::chrono::milliseconds timeout = std::chrono::seconds(3));

}  // namespace halovarde::testing
