#include "support/http_client.h"
#include "support/test_logs.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>

#include <future>

namespace halovarde::testing {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

boost::json::value HttpResult::Json() const { return boost::json::parse(body); }

// The lookup is exact and Send stores names in lower case, so ask for "set-cookie", not
// "Set-Cookie".
std::string HttpResult::Header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

HttpResult HttpClient::Send(const std::string& method, const std::string& target, const std::string& body,
                            const Headers& headers) const {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
  bhttp::request<bhttp::string_body> req{bhttp::string_to_verb(method), target, 11};
  req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port_));
  if (req.method() == bhttp::verb::unknown) req.method_string(method);
  for (const auto& [k, v] : headers) {
    // Setting a field replaces an earlier one of the same name, so a caller can override Host, and
    // the last duplicate wins.
    req.set(k, v);
    RecordSecretHeader(k, v);
  }
  RecordSecretsInBody(body);
  req.body() = body;
  // Derives Content-Length from the body, so it must follow the body assignment.
  req.prepare_payload();
  beast::error_code write_error;
  // The service may answer and close before the whole body is sent (a refused upload): the
  // answer is still there to read.
  bhttp::write(stream, req, write_error);
  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  // Raises Beast's default limit for response bodies, which large downloads would exceed.
  parser.body_limit(256 * 1024 * 1024);
  // A HEAD answer may announce a Content-Length but carries no body; without this the read would
  // wait for bytes that never come.
  if (method == "HEAD") parser.skip(true);
  stream.expires_after(std::chrono::seconds(30));
  bhttp::read(stream, buffer, parser);
  auto res = parser.release();
  HttpResult out;
  out.status = static_cast<int>(res.result_int());
  for (const auto& f : res) {
    std::string name(f.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.headers[name] = std::string(f.value());
  }
  out.body = std::move(res.body());
  RecordSecretsInBody(out.body);
  if (auto cookie = out.Header("set-cookie"); !cookie.empty()) {
    auto eq = cookie.find('='), end = cookie.find(';');
    // Takes the value between the first "=" and the first ";": in "session=abc; Path=/" these are
    // at 7 and 11, so 3 characters from 8 give "abc".
    if (eq != std::string::npos) RecordSecret("cookie", cookie.substr(eq + 1, end == std::string::npos ? end : end - eq - 1));
  }
  beast::error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return out;
}

HttpResult HttpClient::PostJson(const std::string& target, const boost::json::value& body, Headers headers) const {
  // Added last, so it replaces a Content-Type the caller passed. The list is a by-value copy and
  // the caller's stays unchanged.
  headers.emplace_back("Content-Type", "application/json");
  return Send("POST", target, boost::json::serialize(body), headers);
}

HttpResult HttpClient::PatchJson(const std::string& target, const boost::json::value& body, Headers headers) const {
  headers.emplace_back("Content-Type", "application/json");
  return Send("PATCH", target, boost::json::serialize(body), headers);
}

std::string HttpClient::SendRaw(const std::string& bytes) const {
  net::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
  net::write(socket, net::buffer(bytes));
  std::string out;
  beast::error_code ec;
  std::array<char, 4096> buf;
  for (;;) {
    std::size_t n = socket.read_some(net::buffer(buf), ec);
    // End of stream and a reset both end the loop, and what arrived before is returned.
    if (ec) break;
    out.append(buf.data(), n);
  }
  return out;
}

struct WsClient::Impl {
  net::io_context ioc;
  websocket::stream<beast::tcp_stream> ws{ioc};
  beast::flat_buffer buffer;
};

WsClient::WsClient(std::uint16_t port, const std::string& target, const Headers& headers)
    : impl_(std::make_unique<Impl>()) {
  beast::get_lowest_layer(impl_->ws).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  // The decorator runs while the handshake builds the upgrade request, so it has to be set first.
  impl_->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
    for (const auto& [k, v] : headers) req.set(k, v);
  }));
  impl_->ws.handshake("127.0.0.1:" + std::to_string(port), target);
}

WsClient::~WsClient() {
  beast::error_code ec;
  // Drops the TCP connection without a WebSocket close handshake, so destruction does not wait for
  // the server.
  beast::get_lowest_layer(impl_->ws).close();
}

// Starts a read and a timer together; whichever finishes first cancels the other. run() returns
// once both handlers have run, so their references to locals stay valid.
std::optional<std::string> WsClient::Read(std::chrono::milliseconds timeout) {
  std::optional<std::string> result;
  // The previous run() left the context stopped; without a restart the next one would return at
  // once.
  impl_->ioc.restart();
  bool done = false;
  net::steady_timer timer(impl_->ioc, timeout);
  impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, std::size_t) {
    done = true;
    timer.cancel();
    if (ec) {
      // A close code is stored when the peer closed the WebSocket. After a time-out or another
      // error it stays as it was.
      if (ec == websocket::error::closed) close_code_ = impl_->ws.reason().code;
      return;
    }
    result = beast::buffers_to_string(impl_->buffer.data());
    // Empties the buffer, or the next message would be appended to this one.
    impl_->buffer.consume(impl_->buffer.size());
  });
  timer.async_wait([&](beast::error_code ec) {
    // The timer may already have expired when the read cancels it; done keeps its handler from
    // cancelling a finished read.
    if (!ec && !done) beast::get_lowest_layer(impl_->ws).cancel();
  });
  impl_->ioc.run();
  return result;
}

void WsClient::Send(const std::string& text) { impl_->ws.write(net::buffer(text)); }

std::string NextType(WsClient& ws, std::chrono::milliseconds timeout) {
  auto message = ws.Read(timeout);
  if (!message) return "";
  auto value = boost::json::parse(*message);
  // A message that is not an object, or whose type is missing or not a string, also gives "". Text
  // that is not JSON throws.
  const auto* type = value.is_object() ? value.as_object().if_contains("type") : nullptr;
  return type && type->is_string() ? std::string(type->as_string()) : "";
}

}  // namespace halovarde::testing
