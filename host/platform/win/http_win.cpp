// Windows form of platform/http.h: WinHTTP, synchronous, no proxy, redirects disabled. A request
// that can be stopped runs on a thread of its own: a stop closes its request handle and answers
// at once, without waiting for a blocked call to notice (wine's WinHTTP does not end one).
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/http.h"
#include "platform/win/unicode_win.h"

namespace halovarde::platform {
namespace {

using win::Narrow;
using win::Wide;

// Given separately to name resolution, connecting, sending and receiving, so a whole exchange may
// last longer than this.
constexpr int kTimeoutMs = 60000;

// HINTERNET is a plain void pointer, which is why the unique_ptr below is declared on void.
struct HandleCloser {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Must be called straight after the failed WinHTTP call, before anything else changes the last
// error. A stop closes the handle under a running call, which may then fail with some other code;
// the token is checked so that this still reads as an abort.
[[noreturn]] void Fail(const std::stop_token& stop) {
  const DWORD err = GetLastError();
  if (stop.stop_requested() || err == ERROR_WINHTTP_OPERATION_CANCELLED) throw std::runtime_error(kHttpAborted);
  throw std::runtime_error(win::ErrorText(err));
}

// "Name: value" lines of the raw header block after the status line.
void ParseHeaders(const std::wstring& raw, HttpAnswer& answer) {
  const std::string text = Narrow(raw);
  std::size_t start = text.find("\r\n");
  // `start` stands on the line break before the next line. For "HTTP/1.1 200 OK\r\nA: b\r\n\r\n"
  // it goes 15, 21, 23: the line at 17 gives the header, the empty one at 23 has no colon and is
  // dropped, and 23 + 2 reaches the size of 25, which ends the loop.
  while (start != std::string::npos && start + 2 < text.size()) {
    start += 2;
    std::size_t end = text.find("\r\n", start);
    std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
    if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string name(line.substr(0, colon));
      // Names are stored in lower case, so lookups must use lower case as well. The unsigned char
      // parameter keeps bytes above 127 within what tolower accepts.
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      // A repeated header keeps one entry per line, in the order received.
      answer.headers.emplace_back(std::move(name), std::string(value));
    }
    start = end;
  }
}

// One exchange on the calling thread; a stop requested on `stop` closes the request handle.
HttpAnswer Exchange(const HttpRequest& request, std::stop_token stop) {
  const std::wstring url = Wide(request.url);
  URL_COMPONENTS parts{sizeof parts};
  // A length of -1 with a null pointer asks for a pointer into `url` instead of a copy. The parts
  // are not null-terminated, so each is read with its length, and `url` must stay alive and
  // unchanged until they are copied.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) throw std::runtime_error(win::LastErrorText());
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    throw std::runtime_error("protocole non pris en charge");
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);

  Handle session(WinHttpOpen(L"Halovarde", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) throw std::runtime_error(win::LastErrorText());
  WinHttpSetTimeouts(session.get(), kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs);
  Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) throw std::runtime_error(win::LastErrorText());
  const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  HINTERNET raw_request = WinHttpOpenRequest(connection.get(), Wide(request.method).c_str(), target.c_str(), nullptr,
                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (!raw_request) throw std::runtime_error(win::LastErrorText());

  // The request handle is closed by whichever comes first: a stop, or the end of this call.
  std::mutex mutex;
  // Guarded by `mutex` and set to null by the first close, so the stop callback and the end of the
  // call cannot both close the handle.
  HINTERNET open_request = raw_request;
  auto close_request = [&] {
    std::lock_guard lock(mutex);
    if (open_request) WinHttpCloseHandle(std::exchange(open_request, nullptr));
  };
  // Destruction runs in reverse order: `on_stop` goes first and waits for a callback running on
  // another thread, then this closes the request, then the connection and session are released.
  struct Closer {
    decltype(close_request)& close;
    ~Closer() { close(); }
  } closer{close_request};
  // If a stop was requested earlier, the callback runs right here, inside the constructor.
  std::stop_callback on_stop(stop, close_request);

  DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(raw_request, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);
  std::wstring header_block;
  for (const auto& [name, value] : request.headers) header_block += Wide(name) + L": " + Wide(value) + L"\r\n";
  const std::string body = request.body.value_or("");
  if (!WinHttpSendRequest(raw_request, header_block.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : header_block.c_str(),
                          static_cast<DWORD>(header_block.size()),
                          body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()),
                          static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) ||
      !WinHttpReceiveResponse(raw_request, nullptr)) {
    Fail(stop);
  }
  HttpAnswer answer;
  DWORD status = 0, size = sizeof status;
  WinHttpQueryHeaders(raw_request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                      &status, &size, WINHTTP_NO_HEADER_INDEX);
  answer.status = static_cast<long>(status);
  size = 0;
  // Called without a buffer, this fails on purpose and leaves the needed size in `size`, counted
  // in bytes and not in characters.
  WinHttpQueryHeaders(raw_request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  std::wstring raw_headers(size / sizeof(wchar_t), L'\0');
  if (WinHttpQueryHeaders(raw_request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                          raw_headers.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    // On success `size` no longer counts the terminating null, so this cuts it off.
    raw_headers.resize(size / sizeof(wchar_t));
    ParseHeaders(raw_headers, answer);
  }
  for (;;) {
    char buf[16384];
    DWORD got = 0;
    if (!WinHttpReadData(raw_request, buf, sizeof buf, &got)) Fail(stop);
    // A successful read of zero bytes marks the end of the body.
    if (got == 0) break;
    answer.body.append(buf, got);
  }
  // A stop that arrives after the last read still counts as an abort.
  if (stop.stop_requested()) throw std::runtime_error(kHttpAborted);
  return answer;
}

}  // namespace

const char* const kHttpAborted = "requête HTTP interrompue";

HttpAnswer HttpExchange(const HttpRequest& request, std::stop_token stop) {
  // A token that can never be stopped needs no second thread, so the exchange runs on the
  // caller's.
  if (!stop.stop_possible()) return Exchange(request, stop);
  // What the exchange's thread hands back; shared, so a thread left behind by a stop is safe.
  struct Outcome {
    // Guards `done`, `answer` and `error`. `cancel` does its own locking and is used without it.
    std::mutex mutex;
    std::condition_variable_any done_cv;
    bool done = false;
    std::optional<HttpAnswer> answer;
    std::string error;
    std::stop_source cancel;
  };
  auto outcome = std::make_shared<Outcome>();
  // The thread keeps its own copy of `request`, because after a stop the caller returns and its
  // reference may no longer be valid.
  std::thread([outcome, request] {
    std::optional<HttpAnswer> answer;
    std::string error;
    // An exception leaving a thread's function would end the process, so its text is carried to
    // the waiting caller instead.
    try {
      answer = Exchange(request, outcome->cancel.get_token());
    } catch (const std::exception& e) {
      error = e.what();
    }
    std::lock_guard lock(outcome->mutex);
    outcome->answer = std::move(answer);
    outcome->error = std::move(error);
    outcome->done = true;
    outcome->done_cv.notify_all();
  }).detach();
  std::unique_lock lock(outcome->mutex);
  // The wait ends when the result is in or the caller's token is stopped, and returns the value of
  // `done`. A result that is already there is therefore delivered even if a stop came at the same
  // moment.
  if (!outcome->done_cv.wait(lock, stop, [&] { return outcome->done; })) {
    // This runs the exchange's close callback on the present thread while `lock` is held. That
    // cannot deadlock, as the callback takes the exchange's own mutex and not the outcome's.
    outcome->cancel.request_stop();  // closes the request; the thread ends when its call does
    throw std::runtime_error(kHttpAborted);
  }
  if (!outcome->answer) throw std::runtime_error(outcome->error);
  return std::move(*outcome->answer);
}

}  // namespace halovarde::platform
