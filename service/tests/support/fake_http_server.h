// A small HTTP server on loopback for outbound tests: each request is answered by a handler
// that writes the raw response (so tests can send redirects, event streams in pieces, or
// nothing at all). One connection at a time is enough for these tests.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halovarde::testing {

struct FakeRequest {
  std::string method, target;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

// Writes response bytes to the client; returns false when the client went away.
using FakeWrite = std::function<bool(const std::string& bytes)>;
using FakeHandler = std::function<void(const FakeRequest&, const FakeWrite&)>;

class FakeHttpServer {
 public:
  explicit FakeHttpServer(FakeHandler handler, const std::string& address = "127.0.0.1");
  ~FakeHttpServer();
  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/") const;
  std::vector<FakeRequest> requests() const;

  // A complete response with Content-Length.
  static std::string Reply(int status, const std::string& body, const std::string& content_type = "application/json",
                           const std::vector<std::pair<std::string, std::string>>& headers = {});

 private:
  void Serve();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
  std::string host_;
};

}  // namespace halovarde::testing
