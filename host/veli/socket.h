// Plain blocking TCP sockets on the loopback interface, for the DevTools client. One form per
// platform: platform/gtk/socket_linux.cpp (POSIX), platform/win/socket_win.cpp (Winsock, overlapped
// sockets so the receive time-out holds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halovarde::veli {

// Every failure of the VELI session; what() is the text answered to the page.
struct VeliError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A source of bytes: Read returns how many bytes it put in `buf` (at least 1), 0 at the end of
// the stream, and throws VeliError with the system's text on an error.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual std::size_t Read(void* buf, std::size_t n) = 0;
};

// The system's socket handle (a descriptor on Linux, a SOCKET on Windows); kNoSocket when none.
using NativeSocket = std::intptr_t;
inline constexpr NativeSocket kNoSocket = -1;

// Owns one socket.
class Socket final : public ByteReader {
 public:
  // Connects to 127.0.0.1:port (blocking, no time-out). Throws VeliError.
  static Socket ConnectLoopback(std::uint16_t port);

  Socket() = default;
  explicit Socket(NativeSocket fd) : fd_(fd) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  ~Socket() override;

  // A Read waiting longer than this fails with VeliError (the system's time-out text).
  void SetReceiveTimeout(int milliseconds);
  std::size_t Read(void* buf, std::size_t n) override;  // retries reads interrupted by signals
  void WriteAll(std::string_view bytes);                 // throws VeliError
  // Ends both directions: a Read blocked on another thread returns 0. Thread-safe with Read.
  void Shutdown();
  void Close();
  NativeSocket fd() const { return fd_; }

 private:
  NativeSocket fd_ = kNoSocket;
};

// The system's text for error number `err` (errno on Linux, a Winsock or Win32 code on Windows).
std::string SystemErrorText(int err);

}  // namespace halovarde::veli
