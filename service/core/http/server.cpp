/*
 * Serves HTTP, server-sent events and WebSockets on Asio. Accept gives each connection its own
 * strand and an HttpSession, which reads a header and a body, passes the request to a worker
 * thread and writes the answer back on the strand. An upgrade or a stream answer moves the socket
 * into a WebSocketSession or an EventStreamSession. Database work runs on the worker pool and its
 * results are posted back to the strand, which guards session state without locks. Sessions stay
 * alive through their pending handlers and are listed in Impl, so Stop can ask them to close and
 * wait.
 */
#include "core/http/server.h"

#include <spdlog/spdlog.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>

#include <condition_variable>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/http/api_error.h"
#include "core/http/file_part_body.h"
#include "core/http/multipart.h"
#include "core/http/redact.h"

namespace halovarde::http {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
namespace json = boost::json;
using tcp = net::ip::tcp;

namespace {
constexpr const char* kLiveChannelPath = "/ws/messaging";
constexpr std::uint16_t kCloseUnauthorized = 4401;
constexpr std::uintmax_t kInMemoryFileLimit = 8 * 1024 * 1024;
// Both the interval between checks and the quiet time required, so a trim comes roughly 5 to 10
// seconds after the last request.
constexpr std::chrono::seconds kTrimCheckEvery{5};
}  // namespace

// Something the server can ask to close during a graceful stop.
class Closable {
 public:
  virtual ~Closable() = default;
  virtual void RequestClose() = 0;
};

struct Server::Impl {
  Dispatcher& dispatcher;
  live::Hub& hub;
  ServerOptions options;
  net::io_context ioc;
  // Keeps ioc.run() from returning while no operation is pending; Stop drops it.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  net::thread_pool workers;
  tcp::acceptor acceptor;
  std::vector<std::thread> threads;
  std::atomic<bool> draining{false};
  std::uint16_t bound_port = 0;

  std::mutex mu;
  std::condition_variable cv;
  // Weak, so being listed does not keep a session alive; keyed by address, because a destructor
  // can no longer lock its own weak pointer.
  std::map<Closable*, std::weak_ptr<Closable>> sessions;

  // Memory freed after a burst goes back to the system once requests have paused.
  net::steady_timer trim_timer{ioc};
  // Written from several I/O threads. Relaxed order is enough, as no other data is published with
  // it.
  std::atomic<std::chrono::steady_clock::rep> last_request{0};
  std::chrono::steady_clock::rep trimmed_after = 0;
  void NoteRequest() { last_request.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed); }
  void TrimWhenIdle();

  Impl(Dispatcher& d, live::Hub& h, ServerOptions o)
      : dispatcher(d), hub(h), options(std::move(o)), ioc(static_cast<int>(options.io_threads)),
        workers(options.worker_threads), acceptor(net::make_strand(ioc)) {}

  void Register(const std::shared_ptr<Closable>& s) {
    std::lock_guard lock(mu);
    sessions[s.get()] = s;
  }
  // Runs in session destructors, so the last reference to a session must not be dropped while
  // holding mu. The notify wakes Stop, which waits for the map to empty.
  void Unregister(Closable* s) {
    std::lock_guard lock(mu);
    sessions.erase(s);
    cv.notify_all();
  }
  void Accept();
};

namespace {

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---------------------------------------------------------------------------------------------
// Server-sent event stream: the connection is taken over after its request; live events that
// match are written as `data:` lines, with a comment line every 15 seconds to keep it open.
class EventStreamSession final : public Closable, public std::enable_shared_from_this<EventStreamSession> {
 public:
  EventStreamSession(Server::Impl& server, beast::tcp_stream stream, std::shared_ptr<EventStreamSpec> definition,
                     std::string head)
      : server_(server), stream_(std::move(stream)), definition_(std::move(definition)), timer_(stream_.get_executor()),
        head_(std::move(head)) {}
  ~EventStreamSession() override { server_.Unregister(this); }

  // Runs on the connection's strand. The head goes through the same queue as the events, so it
  // leaves first, then the initial ones; live events are posted to the strand and can only queue
  // after those.
  void Run() {
    server_.Register(shared_from_this());
    // Lifts the request deadline the connection brought along, which would otherwise cut the
    // stream.
    stream_.expires_never();
    Enqueue(std::move(head_));
    for (auto& e : definition_->initial_events) Enqueue("data: " + e + "\n\n");
    for (auto& f : definition_->initial_frames) Enqueue(f);
    // With a user the stream gets that user's events and the organisation's; without, only the
    // organisation's.
    std::weak_ptr<EventStreamSession> weak = shared_from_this();
    // The session owns its subscription, so the callback holds it weakly; a strong pointer could
    // keep both alive for good.
    subscription_ = server_.hub.Subscribe(definition_->organization_id, definition_->user_id.value_or(""),
                                          [weak](const live::LiveEvent& e) {
                                            if (auto self = weak.lock()) self->OnEvent(e);
                                          });
    WatchForClose();
    Heartbeat();
  }

  void RequestClose() override {
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->Close(); });
  }

 private:
  // The hub may call this on another thread: it only reads definition_, fixed by then, and leaves
  // queue_ to the strand. `frame` takes precedence over `format`, and with neither the payload is
  // written as JSON.
  void OnEvent(const live::LiveEvent& e) {
    if (e.session_check) return;
    std::optional<std::string> frame;
    if (definition_->frame) {
      frame = definition_->frame(e);
    } else {
      auto text = definition_->format ? definition_->format(e) : std::optional<std::string>(json::serialize(e.payload));
      if (text) frame = "data: " + *text + "\n\n";
    }
    if (!frame) return;
    net::post(stream_.get_executor(), [self = shared_from_this(), t = std::move(*frame)]() mutable {
      self->Enqueue(std::move(t));
    });
  }

  // The front of queue_ is the chunk being written, so a size of 1 after the push means that
  // nothing was in flight. A second chunk makes the size 2 and waits until the first write has
  // popped its own and starts the next. Overlapping writes could mix their bytes.
  void Enqueue(std::string chunk) {
    if (closed_) return;
    queue_.push_back(std::move(chunk));
    if (queue_.size() == 1) WriteNext();
  }

  void WriteNext() {
    net::async_write(stream_, net::buffer(queue_.front()),
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) return self->Close();
                       self->queue_.pop_front();
                       if (!self->queue_.empty()) self->WriteNext();
                     });
  }

  // What the client sends is discarded. The pending read is there to report a disconnect, which an
  // idle stream would otherwise notice only when a write failed.
  void WatchForClose() {
    stream_.async_read_some(net::buffer(sink_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Close();
      self->WatchForClose();
    });
  }

  void Heartbeat() {
    timer_.expires_after(std::chrono::seconds(15));
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_) return;
      self->Enqueue(": keep-alive\n\n");
      self->Heartbeat();
    });
  }

  // Only the first call has an effect. Cancelling the timer and closing the stream make the
  // pending handlers finish with errors; they drop their references, and the destructor then
  // unregisters the session. Chunks still queued are lost.
  void Close() {
    if (closed_) return;
    closed_ = true;
    subscription_.reset();
    timer_.cancel();
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  Server::Impl& server_;
  beast::tcp_stream stream_;
  std::shared_ptr<EventStreamSpec> definition_;
  net::steady_timer timer_;
  std::string head_;
  std::deque<std::string> queue_;
  std::array<char, 512> sink_{};
  std::unique_ptr<live::Hub::Subscription> subscription_;
  bool closed_ = false;
};

// ---------------------------------------------------------------------------------------------
// The live channel: a WebSocket authenticated by the `token` query parameter. An invalid token
// is answered by closing with code 4401 (browsers cannot read an HTTP refusal of an upgrade).
// The session is checked again on each signal of ended sessions and periodically; once it has
// ended the socket closes with 4401. The member's permissions, read again at each check, filter
// the events.
class WebSocketSession final : public Closable, public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(Server::Impl& server, tcp::socket socket)
      : server_(server), ws_(std::move(socket)), recheck_timer_(ws_.get_executor()) {}
  ~WebSocketSession() override { server_.Unregister(this); }

  void Run(bhttp::request<bhttp::empty_body> req) {
    server_.Register(shared_from_this());
    // Used here only for its query parsing; `token` wins over `access_token`.
    Request parsed;
    parsed.ParseTarget(std::string(req.target()));
    token_ = parsed.QueryParam("token").value_or(parsed.QueryParam("access_token").value_or(""));
    // The WebSocket layer brings its own timeouts; the timer of the tcp_stream must be off, or it
    // would cut the socket under them.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(64 * 1024);
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->Authenticate();
    });
  }

  void RequestClose() override {
    net::post(ws_.get_executor(), [self = shared_from_this()] { self->Close(websocket::close_code::going_away); });
  }

 private:
  void Authenticate() {
    // The token check reads the database: keep it off the I/O thread.
    net::post(server_.workers, [self = shared_from_this()] {
      std::optional<Principal> principal;
      try {
        principal = self->server_.dispatcher.Authenticate(self->token_);
      } catch (const std::exception& e) {
        // The principal stays empty, so at sign-in a failed check closes the socket just as a bad
        // token does; Recheck is more lenient.
        spdlog::warn("live channel: token check failed: {}", e.what());
      }
      net::post(self->ws_.get_executor(), [self, principal = std::move(principal)] { self->OnAuthenticated(principal); });
    });
  }

  // Subscribing before "ready" loses no event in between, and as events are posted to this same
  // strand, "ready" is still queued ahead of them.
  void OnAuthenticated(const std::optional<Principal>& principal) {
    if (!principal) return CloseUnauthorized();
    principal_ = *principal;
    std::weak_ptr<WebSocketSession> weak = shared_from_this();
    subscription_ = server_.hub.Subscribe(principal->organization_id, principal->user_id,
                                          [weak](const live::LiveEvent& e) {
                                            auto self = weak.lock();
                                            if (!self) return;
                                            net::post(self->ws_.get_executor(), [self, e] { self->OnEvent(e); });
                                          });
    Send(json::serialize(json::object{{"type", "ready"}}));
    ScheduleRecheck();
    Read();
  }

  // A session check is not sent to the client but starts a recheck. Other events go out unless
  // they name a permission the member lacks, judged by principal_ as of the last check.
  void OnEvent(const live::LiveEvent& e) {
    if (e.session_check) return Recheck();
    if (!e.permission.empty() && !principal_.Has(e.permission)) return;
    Send(json::serialize(e.payload));
  }

  // The next wait starts when a check is launched, not when it ends; Recheck takes care of any
  // overlap.
  void ScheduleRecheck() {
    recheck_timer_.expires_after(server_.options.live_session_recheck);
    recheck_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closing_) return;
      self->Recheck();
      self->ScheduleRecheck();
    });
  }

  // One check at a time; a signal arriving meanwhile runs one more after it.
  void Recheck() {
    if (closing_) return;
    // Three signals during one check set the flag three times but cost a single further check,
    // which begins after them and so sees their effect.
    if (rechecking_) {
      recheck_again_ = true;
      return;
    }
    rechecking_ = true;
    net::post(server_.workers, [self = shared_from_this()] {
      std::optional<Principal> principal;
      bool failed = false;
      try {
        principal = self->server_.dispatcher.RecheckSession(self->token_);
      } catch (const std::exception& e) {
        // The database may be away for a moment: the session is not judged on it.
        spdlog::warn("live channel: session check failed: {}", e.what());
        failed = true;
      }
      net::post(self->ws_.get_executor(), [self, principal = std::move(principal), failed] {
        // Cleared first, or the Recheck below would only set the flag again. An answer without a
        // principal means the session has ended; a failed check keeps the previous principal_.
        self->rechecking_ = false;
        if (!failed && !principal) return self->CloseUnauthorized();
        if (principal) self->principal_ = *principal;
        if (std::exchange(self->recheck_again_, false)) self->Recheck();
      });
    });
  }

  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Ended();
      self->OnMessage(beast::buffers_to_string(self->buffer_.data()));
      // The buffer accumulates: without this, the next message would be appended to this one.
      self->buffer_.consume(self->buffer_.size());
      self->Read();
    });
  }

  // Only a JSON object whose type is "ping" gets an answer; other input is ignored and leaves the
  // socket open.
  void OnMessage(const std::string& text) {
    boost::system::error_code ec;
    auto v = json::parse(text, ec);
    if (ec || !v.is_object()) return;
    auto* type = v.as_object().if_contains("type");
    if (type && type->is_string() && type->as_string() == "ping") Send(R"({"type":"pong"})");
  }

  // Same queue rule as the event stream: Beast allows one write at a time. Once a close is pending
  // nothing more is accepted, so the queue can drain.
  void Send(std::string text) {
    if (closing_ || close_after_write_) return;
    queue_.push_back(std::move(text));
    if (queue_.size() == 1) WriteNext();
  }

  void WriteNext() {
    ws_.text(true);
    ws_.async_write(net::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Ended();
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->WriteNext();
      else if (self->close_after_write_) self->Close(*self->close_after_write_);
    });
  }

  void CloseUnauthorized() {
    Close(websocket::close_reason(static_cast<websocket::close_code>(kCloseUnauthorized), "unauthorized"));
  }

  // Closes in two steps when messages are queued. With two waiting, the reason is stored and Send
  // refuses more; the writes go on, and when the second empties the queue WriteNext calls Close
  // again, which then sends the close frame. Subscription and timer stop at once.
  void Close(websocket::close_reason reason) {
    if (closing_) return;
    subscription_.reset();
    recheck_timer_.cancel();
    if (!queue_.empty()) {
      close_after_write_ = reason;
      return;
    }
    closing_ = true;
    // The empty handler only keeps the session alive until the closing handshake is over.
    ws_.async_close(reason, [self = shared_from_this()](beast::error_code) {});
  }

  // Reached when a read or write has failed: no closing handshake is attempted and the failed
  // operation is not started again.
  void Ended() {
    closing_ = true;
    subscription_.reset();
    recheck_timer_.cancel();
  }

  Server::Impl& server_;
  websocket::stream<beast::tcp_stream> ws_;
  net::steady_timer recheck_timer_;
  beast::flat_buffer buffer_;
  std::string token_;
  Principal principal_;
  std::deque<std::string> queue_;
  std::optional<websocket::close_reason> close_after_write_;
  std::unique_ptr<live::Hub::Subscription> subscription_;
  bool closing_ = false;
  bool rechecking_ = false;
  bool recheck_again_ = false;
};

// ---------------------------------------------------------------------------------------------
// One keep-alive HTTP connection.
class HttpSession final : public Closable, public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(Server::Impl& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {
    beast::error_code ec;
    // Read now because log lines still need it after the socket has moved to another session.
    auto ep = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_ = ep.address().to_string();
  }
  ~HttpSession() override { server_.Unregister(this); }

  void Run() {
    server_.Register(shared_from_this());
    // The accept handler runs on the acceptor's strand, so the first read is started on the
    // connection's own.
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

  void RequestClose() override {
    // A request in progress is left to finish: either its answer turns keep-alive off or
    // ReadHeader then sees draining, and the connection closes. Only an idle one is closed here.
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->busy_) self->Shutdown();
    });
  }

 private:
  void ReadHeader() {
    if (server_.draining) return Shutdown();
    // A Beast parser serves one message, so each request gets a new one; buffer_ is kept, as it
    // may already hold bytes of the next request.
    header_parser_.emplace();
    header_parser_->header_limit(static_cast<std::uint32_t>(server_.options.max_header_bytes));
    // The body limit depends on the kind of body; it is set once the header is known.
    header_parser_->body_limit(boost::none);
    stream_.expires_after(server_.options.idle_timeout);
    bhttp::async_read_header(stream_, buffer_, *header_parser_,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec == bhttp::error::header_limit) return Refuse(431, "HEADERS_TOO_LARGE", "En-têtes de requête trop volumineux.");
    if (ec == bhttp::error::end_of_stream || ec) return Shutdown();
    busy_ = true;
    started_ = std::chrono::steady_clock::now();
    server_.NoteRequest();
    auto& head = header_parser_->get();
    // Copied, because the log line needs them after the parser has been moved or released.
    method_ = std::string(head.method_string());
    target_ = std::string(head.target());
    std::string path = target_.substr(0, target_.find('?'));
    if (websocket::is_upgrade(head)) {
      if (path != kLiveChannelPath) return Refuse(404, "NOT_FOUND", "Ressource introuvable.");
      // Browsers send their page's origin with every upgrade: a foreign page gets no socket.
      std::string origin(head[bhttp::field::origin]);
      if (!origin.empty() && !server_.dispatcher.cors().IsAllowed(origin) &&
          !CorsPolicy::IsSameOrigin(std::string(head[bhttp::field::host]), origin))
        return Refuse(403, "ORIGIN_NOT_ALLOWED", "Origine non autorisée.");
      auto req = header_parser_->release();
      // From here on this session has no socket. It starts no further operation, so it ends once
      // this handler returns.
      auto ws = std::make_shared<WebSocketSession>(server_, stream_.release_socket());
      LogLine(101);
      ws->Run(std::move(req));
      return;
    }
    if (MultipartBoundary(std::string(head[bhttp::field::content_type]))) return CheckUploadHeader();
    AcceptBody();
  }

  // An upload is refused on its header (route, sign-in, permission) before its body is received.
  // The check reads the database: it runs on a worker.
  void CheckUploadHeader() {
    auto req = std::make_shared<Request>();
    req->remote_address = remote_;
    req->method = method_;
    for (const auto& f : header_parser_->get()) req->headers.insert(f.name_string(), f.value());
    if (!req->ParseTarget(target_)) return Refuse(400, "BAD_REQUEST", "Adresse de requête invalide.");
    net::post(server_.workers, [self = shared_from_this(), req] {
      auto refusal = self->server_.dispatcher.CheckBeforeBody(*req);
      net::post(self->stream_.get_executor(), [self, refusal = std::move(refusal)]() mutable {
        if (!refusal) return self->AcceptBody();
        self->refused_ = true;
        // The body is still unread on this connection; kept open, it would be taken for the next
        // request.
        self->keep_alive_ = false;
        self->Write(std::move(*refusal));
      });
    });
  }

  void AcceptBody() {
    auto& head = header_parser_->get();
    // The client holds its body back until told to continue. For an upload this comes after
    // CheckUploadHeader, so a refused one is never invited to send.
    if (Lower(std::string(head[bhttp::field::expect])) == "100-continue") {
      auto cont = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
      net::async_write(stream_, net::buffer(*cont), [self = shared_from_this(), cont](beast::error_code ec, std::size_t) {
        if (ec) return self->Shutdown();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    auto& head = header_parser_->get();
    stream_.expires_after(server_.options.request_timeout);
    // Set anew for each request, to nullopt when it is not multipart: later steps use it to tell
    // uploads from other bodies.
    boundary_ = MultipartBoundary(std::string(head[bhttp::field::content_type]));
    // A declared length is checked here; a chunked body against the parser's limit as it comes.
    std::size_t json_limit = server_.options.max_json_body_bytes;
    if (auto it = server_.options.json_body_limits.find(target_.substr(0, target_.find('?')));
        it != server_.options.json_body_limits.end())
      json_limit = it->second;
    std::size_t limit = boundary_ ? server_.options.max_upload_bytes : json_limit;
    if (auto length = header_parser_->content_length(); length && *length > limit)
      return Refuse(413, "PAYLOAD_TOO_LARGE", "La requête est trop volumineuse.");
    if (boundary_) {
      // The header already parsed moves into a parser for the chosen body type. ReadHeader had
      // lifted the limit, so the real one is set here, before the body is read.
      file_parser_.emplace(std::move(*header_parser_));
      file_parser_->body_limit(server_.options.max_upload_bytes);
      // The address separates live sessions and the counter separates uploads on one connection,
      // so two in progress do not share a file.
      upload_path_ = server_.options.temp_dir / ("request-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) +
                                                 "-" + std::to_string(++request_count_));
      beast::error_code ec;
      file_parser_->get().body().open(upload_path_.c_str(), beast::file_mode::write, ec);
      if (ec) return Refuse(500, "INTERNAL_ERROR", "Impossible de recevoir le fichier.");
      bhttp::async_read(stream_, buffer_, *file_parser_,
                        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
    } else {
      string_parser_.emplace(std::move(*header_parser_));
      string_parser_->body_limit(json_limit);
      bhttp::async_read(stream_, buffer_, *string_parser_,
                        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
    }
  }

  void OnBody(beast::error_code ec) {
    if (ec == bhttp::error::body_limit) {
      RemoveUpload();
      return Refuse(413, "PAYLOAD_TOO_LARGE", "La requête est trop volumineuse.");
    }
    if (ec) {
      RemoveUpload();
      return Shutdown();
    }
    auto req = std::make_shared<Request>();
    req->remote_address = remote_;
    req->method = method_;
    // The engaged parser tells which kind of body came in; both are emptied below so that the next
    // request on this connection starts without either.
    if (file_parser_) {
      auto msg = file_parser_->release();
      msg.body().close();
      keep_alive_ = msg.keep_alive();
      for (const auto& f : msg) req->headers.insert(f.name_string(), f.value());
    } else {
      auto msg = string_parser_->release();
      keep_alive_ = msg.keep_alive();
      for (const auto& f : msg) req->headers.insert(f.name_string(), f.value());
      req->body = std::move(msg.body());
    }
    file_parser_.reset();
    string_parser_.reset();
    head_ = method_ == "HEAD";
    if (!req->ParseTarget(target_)) {
      RemoveUpload();
      return Refuse(400, "BAD_REQUEST", "Adresse de requête invalide.");
    }
    // What needs no database is answered here, without the round trip through a worker.
    if (!boundary_) {
      // Runs on the I/O thread, so it must not block. Uploads are excluded because their parts
      // have not been parsed yet.
      if (auto res = server_.dispatcher.HandleWithoutDatabase(*req)) return Write(std::move(*res));
    }
    net::post(server_.workers, [self = shared_from_this(), req = std::move(req)]() mutable { self->Process(std::move(req)); });
  }

  // Worker thread: multipart decoding (disk I/O) and the handler.
  void Process(std::shared_ptr<Request> req) {
    Response res;
    try {
      if (boundary_) ParseUpload(*req);
      res = server_.dispatcher.Handle(*req);
    } catch (const ApiError& e) {
      res = ErrorResponse(e);
      server_.dispatcher.cors().Decorate(*req, res);
    } catch (const std::exception& e) {
      // The details go to the log only; the client gets a fixed message.
      spdlog::error("{} {}: {}", method_, req->path, e.what());
      res = ErrorResponse(ApiError(500, "INTERNAL_ERROR", "Une erreur interne est survenue. Réessayez plus tard."));
    }
    RemoveUpload();
    req.reset();  // its uploaded files are removed before the client can see the answer
    net::post(stream_.get_executor(), [self = shared_from_this(), res = std::move(res)]() mutable {
      self->Write(std::move(res));
    });
  }

  // The body, already on disk, is read back in 64 KiB pieces, so the whole of it is never loaded
  // here at once. The last read usually falls short and sets eof, yet its bytes count: 100,000
  // bytes arrive as 65,536 and then 34,464, after which the loop ends.
  void ParseUpload(Request& req) {
    MultipartParser parser(*boundary_, server_.options.temp_dir);
    std::ifstream in(upload_path_, std::ios::binary);
    std::vector<char> chunk(64 * 1024);
    while (in) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      if (in.gcount() > 0) parser.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
    }
    parser.Finish();
    req.form = parser.TakeFields();
    req.files = parser.TakeFiles();
  }

  // Clearing the path makes a second call do nothing, and requests without an upload find it
  // empty.
  void RemoveUpload() {
    if (upload_path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(upload_path_, ec);
    upload_path_.clear();
  }

  // An empty content type adds no header, as for a 204. The handler's headers come last and `set`
  // replaces, so they may override the two above, and a repeated name keeps only its last value.
  // While the server drains, keep-alive is turned off.
  template <typename Message>
  void ApplyHeaders(Message& msg, const Response& res) {
    if (!res.content_type.empty()) msg.set(bhttp::field::content_type, res.content_type);
    msg.set("X-Content-Type-Options", "nosniff");
    for (const auto& [k, v] : res.headers) msg.set(k, v);
    msg.keep_alive(keep_alive_ && !server_.draining);
  }

  // Picks the way to send an answer: a stream, shared bytes, a file from disk, or a string. When a
  // file cannot be read the method starts over with an error answer, which also updates status_
  // for the log line.
  void Write(Response res) {
    status_ = res.status;
    if (res.stream) return StartStream(std::move(res));
    if (res.shared_body) return SendShared(std::move(res));
    std::optional<FilePart> part;
    if (res.file && !(part = PartToSend(res))) return Write(ErrorResponse(ApiError::NotFound()));
    if (part && part->length <= kInMemoryFileLimit) {
      // Small parts (the client's assets) go out in one write.
      std::ifstream in(*res.file, std::ios::binary);
      res.body.resize(part->length);
      if (!in || !in.seekg(static_cast<std::streamoff>(part->offset)) ||
          !in.read(res.body.data(), static_cast<std::streamsize>(res.body.size())))
        return Write(ErrorResponse(ApiError::NotFound()));
      // With its bytes now in res.body, the answer continues down the string branch.
      res.file.reset();
    }
    if (res.file) {
      bhttp::response<FilePartBody> msg{static_cast<bhttp::status>(res.status), 11};
      if (!msg.body().Open(*res.file, part->offset, part->length)) return Write(ErrorResponse(ApiError::NotFound()));
      ApplyHeaders(msg, res);
      msg.prepare_payload();
      if (head_) return WriteHead(msg.base(), part->length);
      Send(std::move(msg));
    } else {
      bhttp::response<bhttp::string_body> msg{static_cast<bhttp::status>(res.status), 11};
      ApplyHeaders(msg, res);
      msg.body() = std::move(res.body);
      msg.prepare_payload();
      // These statuses carry no body; on a 304 a length of 0 would misstate the size of the
      // resource.
      if (res.status == 204 || res.status == 304) msg.erase(bhttp::field::content_length);
      if (head_) return WriteHead(msg.base(), msg.body().size());
      Send(std::move(msg));
    }
  }

  struct FilePart {
    std::uint64_t offset = 0, length = 0;
  };
  // The bytes of a file answer: those its Content-Range names for a 206 ("bytes a-b/size"),
  // else the whole file. Nothing when the file is missing or the range does not lie in it.
  static std::optional<FilePart> PartToSend(const Response& res) {
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(*res.file, ec);
    if (ec) return std::nullopt;
    if (res.status != 206) return FilePart{0, size};
    for (const auto& [name, value] : res.headers) {
      if (!beast::iequals(name, "Content-Range")) continue;
      unsigned long long first = 0, last = 0;
      // "bytes 100-199/500" gives offset 100 and length 100. Positions are inclusive and checked
      // against the file's present size: in 500 bytes the last valid one is 499.
      if (std::sscanf(value.c_str(), "bytes %llu-%llu/", &first, &last) != 2 || last < first || last >= size)
        return std::nullopt;
      return FilePart{first, last - first + 1};
    }
    return std::nullopt;
  }

  // Bytes held by a cache go out without a copy; the message keeps them alive until written.
  void SendShared(Response res) {
    auto bytes = std::move(res.shared_body);
    bhttp::response<bhttp::span_body<const char>> msg{static_cast<bhttp::status>(res.status), 11};
    ApplyHeaders(msg, res);
    // The span only points at the bytes; Send receives their owner as well and holds it until the
    // write completes.
    msg.body() = {bytes->data(), bytes->size()};
    msg.prepare_payload();
    if (head_) return WriteHead(msg.base(), msg.body().size());
    Send(std::move(msg), std::move(bytes));
  }

  // Answers HEAD with the header a GET would get, including the length of the body that is left
  // out.
  void WriteHead(const bhttp::response_header<>& base, std::uint64_t size) {
    bhttp::response<bhttp::empty_body> msg{base};
    msg.content_length(size);
    Send(std::move(msg));
  }

  // async_write keeps only a reference to the message, so the handler owns it, along with any
  // shared bytes. An error or keep-alive off then closes, a refusal lingers first, and otherwise
  // the next header is read. That last step also ends a connection that was busy when Stop began,
  // since ReadHeader checks draining.
  template <typename Message>
  void Send(Message&& msg, std::shared_ptr<const std::string> keep_bytes = nullptr) {
    auto sp = std::make_shared<std::decay_t<Message>>(std::forward<Message>(msg));
    bool keep = sp->keep_alive();
    bhttp::async_write(stream_, *sp, [self = shared_from_this(), sp, keep, keep_bytes](beast::error_code ec, std::size_t) {
      self->LogLine(self->status_);
      self->busy_ = false;
      if (ec) return self->Shutdown();
      if (self->refused_) return self->Linger();
      if (!keep) return self->Shutdown();
      self->ReadHeader();
    });
  }

  // The head is written by hand because the answer has no length and stays open. X-Accel-Buffering
  // asks an nginx proxy not to hold events back. stream_ is moved away, so this session must not
  // use it again.
  void StartStream(Response res) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                       "Connection: keep-alive\r\nX-Accel-Buffering: no\r\n";
    for (const auto& [k, v] : res.headers) head += k + ": " + v + "\r\n";
    head += "\r\n";
    LogLine(200);
    auto s = std::make_shared<EventStreamSession>(server_, std::move(stream_), res.stream, std::move(head));
    s->Run();
  }

  // Answers when the body has not been read or cannot be used. Marking the session busy keeps a
  // graceful stop from cutting the answer; refused_ makes Send linger instead of closing at once.
  void Refuse(int status, const char* code, const char* message) {
    refused_ = true;
    status_ = status;
    keep_alive_ = false;
    busy_ = true;
    bhttp::response<bhttp::string_body> msg{static_cast<bhttp::status>(status), 11};
    msg.set(bhttp::field::content_type, "application/json");
    msg.body() = json::serialize(ApiError(status, code, message).ToJson());
    msg.keep_alive(false);
    msg.prepare_payload();
    Send(std::move(msg));
  }

  void LogLine(int status) {
    if (!server_.options.log_requests) return;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
    // Only the method, the redacted target and the outcome: never headers, cookies or bodies.
    spdlog::info("{} {} {} {} {}ms", remote_, method_, RedactTarget(target_), status, ms);
  }

  // After refusing a request whose body was not read, keep reading (and discarding) for a
  // moment: closing with unread data makes the kernel reset the connection, and the client
  // would lose the refusal it is owed.
  void Linger() {
    beast::error_code ec;
    // Only the sending side closes, so the client sees the end of the answer. The two seconds
    // cover the whole drain, as Drain does not renew them.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::chrono::seconds(2));
    Drain(0);
  }

  void Drain(std::size_t total) {
    auto sink = std::make_shared<std::array<char, 16384>>();
    stream_.async_read_some(net::buffer(*sink), [self = shared_from_this(), sink, total](beast::error_code ec, std::size_t n) {
      if (ec || total + n > 64 * 1024 * 1024) return self->stream_.close();
      self->Drain(total + n);
    });
  }

  void Shutdown() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
  }

  Server::Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::empty_body>> header_parser_;
  std::optional<bhttp::request_parser<bhttp::string_body>> string_parser_;
  std::optional<bhttp::request_parser<bhttp::file_body>> file_parser_;
  std::optional<std::string> boundary_;
  std::filesystem::path upload_path_;
  std::string remote_, method_, target_;
  std::chrono::steady_clock::time_point started_;
  std::uint64_t request_count_ = 0;
  int status_ = 0;
  bool keep_alive_ = true;
  bool refused_ = false;
  bool head_ = false;
  bool busy_ = false;
};

}  // namespace

void Server::Impl::Accept() {
  // A strand per connection: with several I/O threads, its handlers still never run at the same
  // time.
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
      spdlog::warn("accept failed: {}", ec.message());
    } else {
      std::make_shared<HttpSession>(*this, std::move(socket))->Run();
    }
    // Armed again after an error too, or a single failed accept would stop the server from taking
    // connections.
    if (!draining) Accept();
  });
}

void Server::Impl::TrimWhenIdle() {
  trim_timer.expires_after(kTrimCheckEvery);
  trim_timer.async_wait([this](beast::error_code ec) {
    if (ec || draining) return;
    auto last = last_request.load(std::memory_order_relaxed);
    auto quiet = std::chrono::steady_clock::now().time_since_epoch().count() - last >
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(kTrimCheckEvery).count();
    // Trims once per burst. With the last request at 12 s, the check at 15 s is too early, the one
    // at 20 s trims, and the one at 25 s finds `last` already trimmed. Both values start at 0, so
    // nothing happens before the first request.
    if (last != trimmed_after && quiet) {
      trimmed_after = last;
#ifdef __GLIBC__
      net::post(workers, [] { malloc_trim(0); });
#endif
    }
    TrimWhenIdle();
  });
}

Server::Server(Dispatcher& dispatcher, live::Hub& hub, ServerOptions options)
    : impl_(std::make_unique<Impl>(dispatcher, hub, std::move(options))) {}

Server::~Server() { Stop(std::chrono::seconds(5)); }

void Server::Start() {
  auto& i = *impl_;
  auto address = net::ip::make_address(i.options.host == "localhost" ? "127.0.0.1" : i.options.host);
  tcp::endpoint ep{address, i.options.port};
  i.acceptor.open(ep.protocol());
  i.acceptor.set_option(net::socket_base::reuse_address(true));
  i.acceptor.bind(ep);
  i.acceptor.listen(net::socket_base::max_listen_connections);
  // With port 0 the system picks one; the real number is learnt here.
  i.bound_port = i.acceptor.local_endpoint().port();
  // The guard, the first accept and the first timer are set up before any thread runs, so run()
  // does not find the context empty and return.
  i.work.emplace(i.ioc.get_executor());
  i.Accept();
  i.TrimWhenIdle();
  for (unsigned t = 0; t < std::max(1u, i.options.io_threads); ++t) i.threads.emplace_back([&i] { i.ioc.run(); });
}

std::uint16_t Server::port() const { return impl_->bound_port; }

void Server::Stop(std::chrono::seconds grace) {
  auto& i = *impl_;
  if (i.threads.empty()) return;
  i.draining = true;
  // The acceptor is not thread-safe, so it is closed on its own strand.
  net::post(i.acceptor.get_executor(), [&i] {
    beast::error_code ec;
    i.acceptor.close(ec);
  });
  std::vector<std::shared_ptr<Closable>> open;
  {
    // Strong references are moved out under the lock, not released there: a session destroyed
    // while mu is held would deadlock in Unregister.
    std::lock_guard lock(i.mu);
    for (auto& [_, weak] : i.sessions)
      if (auto s = weak.lock()) open.push_back(std::move(s));
  }
  for (auto& s : open) s->RequestClose();
  // Released before the wait, or these references would themselves keep the map from emptying.
  open.clear();
  {
    std::unique_lock lock(i.mu);
    i.cv.wait_for(lock, grace, [&i] { return i.sessions.empty(); });
  }
  net::post(i.ioc, [&i] { i.trim_timer.cancel(); });
  // What is still open after the grace period is not waited for: stop makes run return with
  // operations pending. The worker pool is joined last, so jobs already given to it finish.
  i.work.reset();
  i.ioc.stop();
  for (auto& t : i.threads) t.join();
  i.threads.clear();
  i.workers.join();
}

void Server::RunUntilSignal() {
  // A context of its own on the calling thread: run returns once the single wait completes, and
  // Stop then runs outside the I/O threads, which it has to join.
  net::io_context signals_ctx;
  net::signal_set signals(signals_ctx, SIGINT, SIGTERM);
  signals.async_wait([](beast::error_code, int sig) { spdlog::info("signal {}: stopping gracefully", sig); });
  signals_ctx.run();
  Stop();
}

}  // namespace halovarde::http
