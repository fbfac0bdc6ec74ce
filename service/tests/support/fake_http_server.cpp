/*
 * Accepts connections on a background thread and lets a test's handler answer each one with raw
 * bytes. The constructor binds and listens before it starts the thread; Serve then reads one
 * request per connection, records it, calls the handler and shuts the socket down. The recorded
 * requests are shared with the test thread under a mutex, and the destructor stops and joins the
 * thread before Impl goes away.
 */
#include "support/fake_http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace halovarde::testing {
namespace net = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

struct FakeHttpServer::Impl {
  net::io_context ioc;
  tcp::acceptor acceptor{ioc};
  FakeHandler handler;
  std::thread thread;
  mutable std::mutex mu;
  std::vector<FakeRequest> requests;
  std::atomic<bool> stopping{false};
};

FakeHttpServer::FakeHttpServer(FakeHandler handler, const std::string& address) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  tcp::endpoint ep(net::ip::make_address(address), 0);
  impl_->acceptor.open(ep.protocol());
  impl_->acceptor.set_option(net::socket_base::reuse_address(true));
  impl_->acceptor.bind(ep);
  impl_->acceptor.listen();
  // The endpoint asked for port 0, so the system picks a free one and the real number is known
  // after bind.
  port_ = impl_->acceptor.local_endpoint().port();
  // IPv6 addresses need brackets in a URL: "::1" becomes "[::1]". The destructor strips them again
  // before parsing.
  host_ = ep.address().is_v6() ? "[" + address + "]" : address;
  impl_->thread = std::thread([this] { Serve(); });
}

FakeHttpServer::~FakeHttpServer() {
  // Set before the wake-up connection, so Serve leaves instead of handling it. The join also waits
  // for a running handler, so handlers must return.
  impl_->stopping = true;
  boost::system::error_code ec;
  impl_->acceptor.close(ec);
  // Unblock accept() by connecting once.
  try {
    net::io_context ioc;
    tcp::socket s(ioc);
    s.connect(tcp::endpoint(net::ip::make_address(host_.front() == '[' ? host_.substr(1, host_.size() - 2) : host_), port_), ec);
  } catch (...) {
  }
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string FakeHttpServer::url(const std::string& path) const {
  return "http://" + host_ + ":" + std::to_string(port_) + path;
}

std::vector<FakeRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

std::string FakeHttpServer::Reply(int status, const std::string& body, const std::string& content_type,
                                  const std::vector<std::pair<std::string, std::string>>& headers) {
  // Content-Length counts the body's bytes, so "{}" gives 2. The reason phrase is a fixed
  // placeholder.
  std::string r = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + content_type +
                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n";
  for (const auto& [k, v] : headers) r += k + ": " + v + "\r\n";
  return r + "\r\n" + body;
}

void FakeHttpServer::Serve() {
  while (!impl_->stopping) {
    tcp::socket socket(impl_->ioc);
    boost::system::error_code ec;
    impl_->acceptor.accept(socket, ec);
    if (ec || impl_->stopping) return;
    boost::beast::flat_buffer buffer;
    bhttp::request<bhttp::string_body> req;
    bhttp::read(socket, buffer, req, ec);
    // An unreadable request is dropped: it is not recorded and the handler is not called.
    if (ec) continue;
    FakeRequest fr;
    fr.method = std::string(req.method_string());
    fr.target = std::string(req.target());
    for (const auto& f : req) {
      std::string name(f.name_string());
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // A repeated header keeps its last value.
      fr.headers[name] = std::string(f.value());
    }
    fr.body = req.body();
    {
      // Recorded before the handler answers, so a test that has received the response also finds
      // the request. The lock is released before the handler runs.
      std::lock_guard lock(impl_->mu);
      impl_->requests.push_back(fr);
    }
    // Holds a reference to this loop's socket, so a handler must not keep it after returning.
    FakeWrite write = [&socket](const std::string& bytes) {
      boost::system::error_code wec;
      net::write(socket, net::buffer(bytes), wec);
      return !wec;
    };
    impl_->handler(fr, write);
    socket.shutdown(tcp::socket::shutdown_both, ec);
  }
}

}  // namespace halovarde::testing
