/*
 * Collects credentials and service logs so that a later scan can compare them. The body and header
 * functions pick out credentials and pass them to RecordSecret, which appends one line per value
 * under a process-wide mutex. CaptureServiceLog adds a file sink to spdlog's default logger.
 * Environment variables switch both parts on.
 */
#include "support/test_logs.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

namespace halovarde::testing {
namespace json = boost::json;
namespace {

std::mutex& Mutex() {
  static std::mutex mu;
  return mu;
}

// JSON members whose text is a credential.
const std::set<std::string, std::less<>> kSecretMembers = {
    "accessToken", "refreshToken", "access_token", "refresh_token", "token", "password", "new_password",
    "newPassword", "current_password", "currentPassword", "secret", "otpauth_url", "otpauthUrl", "challenge",
    "challengeToken", "challenge_token"};

// Goes down through objects and arrays, recording string members with a listed name at any depth:
// {"user":{"token":"abc"}} records "token" with "abc".
void Walk(const json::value& v) {
  if (v.is_object()) {
    for (const auto& [key, member] : v.as_object()) {
      if (member.is_string() && kSecretMembers.count(std::string_view(key))) RecordSecret(key, member.as_string());
      Walk(member);
    }
  } else if (v.is_array()) {
    for (const auto& e : v.as_array()) Walk(e);
  }
}

}  // namespace

void RecordSecret(std::string_view kind, std::string_view value) {
  const char* file = std::getenv("HALOVARDE_TEST_SECRETS_FILE");
  if (!file || !*file || value.empty()) return;
  std::lock_guard lock(Mutex());
  // The temporary stream closes at the end of the statement, so the line is written out before the
  // lock is released.
  std::ofstream(file, std::ios::app) << kind << '\t' << value << '\n';
}

void CaptureServiceLog() {
  const char* dir = std::getenv("HALOVARDE_TEST_LOG_DIR");
  if (!dir || !*dir) return;
  static std::once_flag once;
  // The folder is checked before this, so a call without one does not use up the single run. The
  // process id keeps test processes from sharing a file.
  std::call_once(once, [dir] {
    std::filesystem::create_directories(dir);
    auto path = std::filesystem::path(dir) / ("service-test-" + std::to_string(::getpid()) + ".log");
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string());
    spdlog::default_logger()->sinks().push_back(sink);
    // Flushes after every message, so the file is up to date even if the process dies.
    spdlog::default_logger()->flush_on(spdlog::level::trace);
  });
}

void RecordSecretsInBody(std::string_view body) {
  if (std::getenv("HALOVARDE_TEST_SECRETS_FILE") == nullptr || body.empty() || (body[0] != '{' && body[0] != '['))
    return;
  boost::system::error_code ec;
  auto v = json::parse(body, ec);
  // A body that does not parse is ignored, since tests may send broken JSON on purpose.
  if (!ec) Walk(v);
}

void RecordSecretHeader(std::string_view name, std::string_view value) {
  std::string lower(name);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "authorization") {
    auto space = value.find(' ');
    // Drops the scheme, so "Bearer abc" records "abc"; a value without a space is recorded whole.
    RecordSecret("bearer", space == std::string_view::npos ? value : value.substr(space + 1));
  } else if (lower == "x-refresh-token" || lower == "cookie") {
    RecordSecret(lower, value);
  }
}

}  // namespace halovarde::testing
