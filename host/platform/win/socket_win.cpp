// Winsock form of veli/socket.h. Sockets are created with WSA_FLAG_OVERLAPPED: a blocking recv on
// a socket without it ignores SO_RCVTIMEO.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#include <utility>

#include "platform/win/unicode_win.h"
#include "veli/socket.h"

namespace halovarde::veli {
namespace {

void StartWinsock() {
  static std::once_flag once;
  // Runs once per process; threads that arrive meanwhile wait for it to finish.
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

SOCKET Handle(NativeSocket fd) { return static_cast<SOCKET>(fd); }

}  // namespace

std::string SystemErrorText(int err) { return platform::win::ErrorText(static_cast<DWORD>(err)); }

Socket Socket::ConnectLoopback(std::uint16_t port) {
  StartWinsock();
  SOCKET fd = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (fd == INVALID_SOCKET) throw VeliError(SystemErrorText(WSAGetLastError()));
  // From here `s` owns the handle, so the throw below closes it. The error is read before that
  // close can change it.
  Socket s(static_cast<NativeSocket>(fd));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    throw VeliError(SystemErrorText(WSAGetLastError()));
  }
  // Small writes leave at once instead of being held back to be joined with later ones.
  BOOL one = TRUE;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return s;
}

Socket::Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, kNoSocket)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this test a self-assignment would close the very socket it should keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, kNoSocket);
  }
  return *this;
}

Socket::~Socket() { Close(); }

void Socket::Close() {
  // The field is reset as the handle is taken, so a second Close does nothing.
  if (fd_ != kNoSocket) closesocket(Handle(std::exchange(fd_, kNoSocket)));
}

void Socket::Shutdown() {
  // Ends both directions but keeps the handle; Close must still follow.
  if (fd_ != kNoSocket) ::shutdown(Handle(fd_), SD_BOTH);
}

void Socket::SetReceiveTimeout(int milliseconds) {
  // Winsock takes this option as a DWORD in milliseconds, not as a timeval; zero means no timeout.
  const DWORD timeout = static_cast<DWORD>(milliseconds);
  setsockopt(Handle(fd_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
}

std::size_t Socket::Read(void* buf, std::size_t n) {
  // recv takes an int, so a single read is capped at 1 GiB. Fewer bytes than asked for may come
  // back, and zero for a non-empty buffer means the peer has closed its side.
  const int want = static_cast<int>(std::min<std::size_t>(n, 1u << 30));
  const int got = ::recv(Handle(fd_), static_cast<char*>(buf), want, 0);
  if (got >= 0) return static_cast<std::size_t>(got);
  throw VeliError(SystemErrorText(WSAGetLastError()));
}

void Socket::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const int sent = ::send(Handle(fd_), bytes.data(), chunk, 0);
    if (sent == SOCKET_ERROR) throw VeliError(SystemErrorText(WSAGetLastError()));
    // send may accept only part of the chunk; the loop goes on with what is left.
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

}  // namespace halovarde::veli
