/*
 * Starts the service binary with a controlled environment and finds its port by polling its log.
 * The constructor spawns the child with its output sent to a log file, then WaitForPort returns
 * once the listening line appears. Signal both signals and reaps the child; pid_ is 0 when there
 * is no child left to signal, which makes repeated stops harmless.
 */
#include "support/service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/ids.h"

extern char** environ;

namespace halovarde::testing {

ServiceProcess::ServiceProcess(std::filesystem::path data_dir, std::string database_url,
                               std::map<std::string, std::string> settings) {
  // The random part gives each start on the same data folder its own log. The folder must already
  // exist.
  log_ = data_dir / ("service-" + NewUuid().substr(0, 8) + ".log");
  // emplace keeps an existing entry, so the caller's settings win over these defaults.
  settings.emplace("HALOVARDE_DATA_DIR", data_dir.string());
  settings.emplace("HALOVARDE_LISTEN", "127.0.0.1:0");
  settings.emplace("HALOVARDE_JOB_WORKERS", "0");
  if (!database_url.empty()) settings.emplace("HALOVARDE_DATABASE_URL", database_url);
  // The parent's own HALOVARDE_* settings stay out: the child gets exactly these.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("HALOVARDE_", 0) != 0) env.emplace_back(*e);
  for (const auto& [k, v] : settings) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envp points into the strings of env, so env must not change from here until the spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const char* argv[] = {HALOVARDE_SERVICE_BINARY, "serve", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Comes after the open, so that stderr joins stdout in the log file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  int rc = posix_spawn(&pid_, HALOVARDE_SERVICE_BINARY, &actions, nullptr, const_cast<char**>(argv), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly, so errno is not consulted.
  if (rc != 0) throw std::runtime_error("cannot start " HALOVARDE_SERVICE_BINARY);
  WaitForPort();
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) Signal(SIGTERM);
}

void ServiceProcess::Kill() { Signal(SIGKILL); }

void ServiceProcess::Signal(int sig) {
  if (pid_ <= 0) return;
  ::kill(pid_, sig);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Once reaped, the pid may be reused by another process; clearing it keeps the destructor from
  // signalling that one after Kill.
  pid_ = 0;
}

std::string ServiceProcess::Log() const {
  std::ifstream in(log_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ServiceProcess::WaitForPort() {
  static const std::regex kListening(R"(listening on http://[^:]+:(\d+))");
  // A guard against a start that never ends, not a measure: start-up takes well under a second.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    std::smatch m;
    std::string log = Log();
    if (std::regex_search(log, m, kListening)) {
      port_ = static_cast<std::uint16_t>(std::stoi(m[1]));
      return;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has already reaped the child here, so there is nothing left to signal.
      pid_ = 0;
      throw std::runtime_error("the service exited during start:\n" + log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The destructor does not run when the constructor throws, so the child must be ended here.
  Kill();
  throw std::runtime_error("the service did not start listening:\n" + Log());
}

}  // namespace halovarde::testing
