// The one client for calls to outside sources (webhooks, providers, AI): time-outs, a response
// size cap, http/https only, no proxies from the environment, and a guard that refuses
// loopback, private, link-local and other internal addresses. The guard checks the address of
// every connection as it is opened (redirects and DNS answers included), so neither a redirect
// nor a name that resolves to an internal address can reach one. Hosts on the allow-list (a
// setting; the tests' fake servers) are let through.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halovarde::outbound {

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds timeout{10000};  // whole exchange; 0: none (see idle_timeout)
  // Give up when no byte arrives for this long (streams).
  std::chrono::milliseconds idle_timeout{0};
  std::size_t max_response_bytes = 4 * 1024 * 1024;
  int max_redirects = 3;
  // When set, the body is handed over as it arrives instead of being kept; return false to stop.
  std::function<bool(std::string_view chunk)> on_data;
};

enum class Failure {
  kNone,
  kBlockedAddress,  // the guard refused an internal address
  kBadUrl,          // not an http(s) URL
  kTimeout,
  kTooLarge,
  kAborted,         // on_data asked to stop
  kNetwork,         // DNS, connection, TLS, protocol
};

struct Response {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names (the last response's)
  std::string body;
  Failure failure = Failure::kNone;
  std::string error;  // text for logs and in-band reports; never holds credentials
  bool transport_ok() const { return failure == Failure::kNone; }
  bool ok() const { return transport_ok() && status >= 200 && status < 300; }
};

// Which addresses may be reached. Entries are "HOST", "HOST:PORT" (a literal address, IPv6 in
// brackets with a port) or "CIDR" ("10.0.0.0/8").
class Policy {
 public:
  Policy() = default;
  explicit Policy(std::vector<std::string> allow) : allow_(std::move(allow)) {}
  // True when a connection to the literal address `ip` on `port` is allowed.
  bool Allows(const std::string& ip, std::uint16_t port) const;

 private:
  std::vector<std::string> allow_;
};

// True for loopback, private, shared, link-local, unique-local, multicast, unspecified,
// reserved and documentation ranges (IPv4-mapped IPv6 checked as IPv4). False for a text that
// is not a literal address.
bool IsInternalAddress(const std::string& ip);

// For URLs a user registers (webhooks): http(s), a host, and no literal internal address.
// Names are checked again at connect time. Returns the French reason when refused.
std::optional<std::string> CheckPublicUrl(std::string_view url);

class Client {
 public:
  explicit Client(Policy policy = {});
  // Never throws for network trouble: the failure is in the response.
  Response Send(const Request& request) const;
  const Policy& policy() const { return policy_; }

 private:
  Policy policy_;
};

}  // namespace halovarde::outbound
