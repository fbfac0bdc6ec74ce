// The real service binary as a child process (`halovarde-service serve`) on a data folder and
// database, listening on a free loopback port, for tests that must kill it for real.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace halovarde::testing {

class ServiceProcess {
 public:
  // Starts the binary and waits until it listens; fails the calling test (and throws) when it
  // exits first. `database_url` empty: the SQLite file of the data folder.
  ServiceProcess(std::filesystem::path data_dir, std::string database_url,
                 std::map<std::string, std::string> settings = {});
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  // Stops it gracefully (SIGTERM) if it still runs.
  ~ServiceProcess();

  std::uint16_t port() const { return port_; }
  // SIGKILL, then waits for the process to end.
  void Kill();
  // What the process wrote so far.
  std::string Log() const;

 private:
  void WaitForPort();
  void Signal(int sig);

  std::filesystem::path log_;
  pid_t pid_ = 0;
  std::uint16_t port_ = 0;
};

}  // namespace halovarde::testing
