// Helpers for the host's tests: temporary folders, the environment, and a small loopback HTTP
// server (POSIX sockets, or Winsock in the Windows build).
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <sys/types.h>
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif
#define SHUT_RDWR SD_BOTH
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "platform/system.h"
#include "veli/socket.h"

namespace halovarde::test {

// The system's texts for a socket read that waited past its receive time-out, and for a program
// that does not exist.
#if defined(_WIN32)
inline const std::string kReceiveTimedOut = veli::SystemErrorText(WSAETIMEDOUT);
inline const std::string kNoSuchFile = veli::SystemErrorText(ERROR_FILE_NOT_FOUND);
#else
inline const std::string kReceiveTimedOut = "Resource temporarily unavailable";
inline const std::string kNoSuchFile = "No such file or directory";
#endif

// Sets (or, with nullptr, removes) a variable of the process's environment, which platform::Env
// reads and child processes inherit.
inline void SetEnv(const char* name, const char* value) {
#if defined(_WIN32)
  const std::wstring wide_name = PathFromUtf8(name).wstring();
  SetEnvironmentVariableW(wide_name.c_str(), value ? PathFromUtf8(value).wstring().c_str() : nullptr);
#else
  value ? setenv(name, value, 1) : unsetenv(name);
#endif
}

// A helper program built beside the test executable (its name without the platform's suffix).
inline std::filesystem::path HelperProgram(const std::string& name) {
  const std::filesystem::path self = platform::ExecutablePath();
  return self.parent_path() / (name + self.extension().string());
}

inline void CloseSocket(int fd) {
#if defined(_WIN32)
  closesocket(static_cast<SOCKET>(fd));
#else
  close(fd);
#endif
}

// A fresh folder under the temporary folder, removed with its content.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("halovarde-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Accepts loopback connections on a free port and hands each accepted socket to `serve`, each on
// its own thread (a browser's idle speculative connection must not hold up the others). Stops,
// unblocks and joins them all on destruction.
class LoopbackServer {
 public:
  using Serve = std::function<void(int fd)>;
  explicit LoopbackServer(Serve serve) : serve_(std::move(serve)) {
#if defined(_WIN32)
    static const bool started = [] {
      WSADATA data;
      return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
#endif
    fd_ = static_cast<int>(socket(AF_INET, SOCK_STREAM, 0));
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 16);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        int client = static_cast<int>(accept(fd_, nullptr, nullptr));
        if (client < 0) break;
        std::lock_guard lock(mutex_);
        clients_.push_back(client);
        workers_.emplace_back([this, client] {
          if (!stop_) serve_(client);
          shutdown(client, SHUT_RDWR);
        });
      }
    });
  }
  ~LoopbackServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    CloseSocket(fd_);
    thread_.join();
    std::lock_guard lock(mutex_);
    for (int client : clients_) shutdown(client, SHUT_RDWR);
    for (auto& worker : workers_) worker.join();
    for (int client : clients_) CloseSocket(client);
  }
  std::uint16_t port() const { return port_; }

 private:
  Serve serve_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<int> clients_;
  std::vector<std::thread> workers_;
};

// Reads a request header block from `fd` (up to the blank line).
inline std::string ReadRequest(int fd) {
  std::string req;
  char c;
  while (!req.ends_with("\r\n\r\n") && recv(fd, &c, 1, 0) == 1) req.push_back(c);
  return req;
}

inline void SendAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace halovarde::test
