// POSIX form of veli/socket.h.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "veli/socket.h"

namespace halovarde::veli {

// Wraps a TCP descriptor that has one owner at a time: moving hands it over and leaves kNoSocket
// behind, so it is closed once. Failed connects, reads and writes surface as VeliError with the
// system's text, while calls interrupted by a signal are retried.
std::string SystemErrorText(int err) { return std::strerror(err); }

Socket Socket::ConnectLoopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw VeliError(SystemErrorText(errno));
  // Owning the descriptor from here on means a throw below still closes it.
  Socket s(fd);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  while (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINTR) throw VeliError(SystemErrorText(errno));
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return s;
}

Socket::Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, kNoSocket)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, kNoSocket);
  }
  return *this;
}

Socket::~Socket() { Close(); }

void Socket::Close() {
  if (fd_ >= 0) ::close(static_cast<int>(std::exchange(fd_, kNoSocket)));
}

// Ends traffic both ways but keeps the descriptor, so a recv blocked on it returns; Close still
// has to follow.
void Socket::Shutdown() {
  if (fd_ >= 0) ::shutdown(static_cast<int>(fd_), SHUT_RDWR);
}

void Socket::SetReceiveTimeout(int milliseconds) {
  // 1500 ms becomes 1 s and 500000 µs; 0 means waiting without limit. When the time runs out, recv
  // fails and Read throws.
  timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
  setsockopt(static_cast<int>(fd_), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

std::size_t Socket::Read(void* buf, std::size_t n) {
  for (;;) {
    ssize_t got = ::recv(static_cast<int>(fd_), buf, n, 0);
    // May be fewer than n bytes; 0 for a non-empty buffer means the peer has ended its side.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw VeliError(SystemErrorText(errno));
  }
}

void Socket::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error, where SIGPIPE would by default
    // end the process. send may accept only part, hence the loop.
    ssize_t sent = ::send(static_cast<int>(fd_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      throw VeliError(SystemErrorText(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

}  // namespace halovarde::veli
