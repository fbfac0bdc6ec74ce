// The outbound client against servers on loopback: the internal-address guard (literal
// addresses, names, redirects), the allow-list, time-outs, size limits and schemes.
#include <gtest/gtest.h>

#include <thread>

#include "core/outbound/http_client.h"
#include "support/fake_http_server.h"

namespace halovarde::outbound {
namespace {
using halovarde::testing::FakeHttpServer;
using halovarde::testing::FakeRequest;
using halovarde::testing::FakeWrite;
using namespace std::chrono_literals;

// A server whose reply to a request is "bonjour" with status 200, so a test can tell from the body
// that the target was reached. Two such servers alive together hold different ports, which the
// allow-list test below relies on.
FakeHttpServer Hello() {
  return FakeHttpServer([](const FakeRequest&, const FakeWrite& w) { w(FakeHttpServer::Reply(200, "bonjour", "text/plain")); });
}

// The exact "address:port" form of an allow-list entry. It opens one server and leaves others on
// the same loopback address closed.
std::string Allow(const FakeHttpServer& s) { return "127.0.0.1:" + std::to_string(s.port()); }

TEST(Outbound, InternalAddressesAreRecognised) {
  for (const char* ip : {"127.0.0.1", "127.8.9.10", "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.1",
                         "169.254.169.254", "100.64.0.1", "0.0.0.0", "224.0.0.1", "255.255.255.255", "198.18.0.1",
                         "::", "::1", "fe80::1", "fc00::1", "fd12:3456::1", "ff02::1", "::ffff:127.0.0.1",
                         "::ffff:10.0.0.1", "64:ff9b::a00:1", "2002:a00:1::1", "2001:db8::1", "::127.0.0.1"})
    EXPECT_TRUE(IsInternalAddress(ip)) << ip;
  // Text that is no address also yields false, so false does not mean "public": a host name has to
  // be resolved first and its addresses tested.
  for (const char* ip : {"8.8.8.8", "172.32.0.1", "193.51.100.1", "2a00:1450:4007::1", "::ffff:8.8.8.8", "not-an-ip", ""})
    EXPECT_FALSE(IsInternalAddress(ip)) << ip;
}

TEST(Outbound, RegisteredUrlsMustBePublicHttp) {
  // nullopt is the accepting answer; a value means the URL was refused.
  EXPECT_EQ(CheckPublicUrl("https://erp.example.org/hooks/halovarde"), std::nullopt);
  // Several independent reasons to refuse: a scheme other than http or https, an internal address
  // or local name, credentials inside the URL, and a missing host.
  for (const char* url : {"ftp://example.org/", "file:///etc/passwd", "https://localhost/x", "http://10.0.0.5/hook",
                          "http://[::1]:8080/", "http://169.254.169.254/latest/meta-data", "http://nas.local/",
                          "https://user:pw@example.org/", "https:///nohost", "javascript:alert(1)"})
    EXPECT_NE(CheckPublicUrl(url), std::nullopt) << url;
}

TEST(Outbound, LoopbackIsRefusedUnlessAllowed) {
  auto server = Hello();
  Client guarded;
  for (const std::string& url : {server.url("/"), "http://localhost:" + std::to_string(server.port()) + "/",
                                 "http://[::1]:" + std::to_string(server.port()) + "/",
                                 "http://2130706433:" + std::to_string(server.port()) + "/"}) {
    auto r = guarded.Send({.url = url});
    EXPECT_EQ(r.failure, Failure::kBlockedAddress) << url << ": " << r.error;
  }
  // The refusal has to come before anything is sent; a guard that judged the peer after the
  // request would leave an entry here.
  EXPECT_TRUE(server.requests().empty());

  Client allowed(Policy({Allow(server)}));
  auto r = allowed.Send({.url = server.url("/")});
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "bonjour");
  // The allow-list names an address and a port: another port of the same address stays refused.
  auto other = Hello();
  EXPECT_EQ(allowed.Send({.url = other.url("/")}).failure, Failure::kBlockedAddress);
  // A range without a port covers whatever port the second server was given.
  EXPECT_TRUE(Client(Policy({"127.0.0.0/8"})).Send({.url = other.url("/")}).ok());
}

TEST(Outbound, ARedirectToAnInternalAddressIsRefused) {
  auto inside = Hello();
  // The handler holds a reference to inside, so inside is declared first and destroyed last.
  FakeHttpServer outside([&](const FakeRequest&, const FakeWrite& w) {
    w(FakeHttpServer::Reply(302, "", "text/plain", {{"Location", inside.url("/admin")}}));
  });
  // The first hop is allowed and the second is not, so the guard must run again on the Location
  // target.
  auto r = Client(Policy({Allow(outside)})).Send({.url = outside.url("/start")});
  EXPECT_EQ(r.failure, Failure::kBlockedAddress) << r.error;
  EXPECT_TRUE(inside.requests().empty());
  // Followed when the target is allowed too.
  auto ok = Client(Policy({Allow(outside), Allow(inside)})).Send({.url = outside.url("/start")});
  EXPECT_EQ(ok.body, "bonjour");
}

TEST(Outbound, TimeOutsSizeLimitsAndSchemes) {
  // The answer comes after 1500 ms against a limit of 300 ms, a margin wide enough for a slow test
  // machine.
  FakeHttpServer slow([](const FakeRequest&, const FakeWrite& w) {
    std::this_thread::sleep_for(1500ms);
    w(FakeHttpServer::Reply(200, "tard"));
  });
  auto t = Client(Policy({Allow(slow)})).Send({.url = slow.url("/"), .timeout = 300ms});
  EXPECT_EQ(t.failure, Failure::kTimeout);

  FakeHttpServer big([](const FakeRequest&, const FakeWrite& w) { w(FakeHttpServer::Reply(200, std::string(300000, 'x'))); });
  // 300,000 bytes against a cap of 100,000: an oversized body is a failure of its own kind, not a
  // success with a cut body.
  auto b = Client(Policy({Allow(big)})).Send({.url = big.url("/"), .max_response_bytes = 100000});
  EXPECT_EQ(b.failure, Failure::kTooLarge);

  // The entry admits the whole IPv4 space, so the address guard cannot explain these refusals:
  // kBadUrl has to come from the scheme.
  Client any(Policy({"0.0.0.0/0"}));
  EXPECT_EQ(any.Send({.url = "file:///etc/passwd"}).failure, Failure::kBadUrl);
  EXPECT_EQ(any.Send({.url = "gopher://127.0.0.1/"}).failure, Failure::kBadUrl);
}

TEST(Outbound, PostsTheBodyAndStreamsTheAnswer) {
  FakeHttpServer echo([](const FakeRequest& req, const FakeWrite& w) {
    // No Content-Length is announced, so the body ends when the connection closes and can be
    // written in pieces.
    w("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
    w(req.method + " ");
    // The pause keeps the two writes from arriving as one block, which would break the check for
    // at least two chunks.
    std::this_thread::sleep_for(50ms);
    w(req.headers.at("x-signature") + " " + req.body);
  });
  std::vector<std::string> chunks;
  Request req{.method = "POST", .url = echo.url("/hook"), .headers = {{"X-Signature", "sha256=ab"}, {"Bad\r\nHeader", "x"}},
              .body = "{\"event\":\"voyage.closed\"}"};
  req.on_data = [&](std::string_view c) {
    // The view does not own its bytes, so each chunk is copied into a string.
    chunks.emplace_back(c);
    return true;
  };
  auto r = Client(Policy({Allow(echo)})).Send(req);
  ASSERT_TRUE(r.ok()) << r.error;
  std::string all;
  for (auto& c : chunks) all += c;
  EXPECT_EQ(all, "POST sha256=ab {\"event\":\"voyage.closed\"}");
  EXPECT_GE(chunks.size(), 2u);
  EXPECT_EQ(echo.requests().at(0).headers.count("bad\r\nheader"), 0u);
}

}  // namespace
}  // namespace halovarde::outbound
