// Service settings, read once at start from HALOVARDE_* environment variables.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace halovarde {

struct Settings {
  std::string listen_host = "127.0.0.1";
  std::uint16_t listen_port = 8080;
  std::filesystem::path data_dir = "data";
  std::string database_url;  // empty: SQLite file in data_dir
  std::filesystem::path client_dir;  // empty: the client is not served
  std::filesystem::path releases_dir;  // desktop releases; empty: <data_dir>/releases
  // Origins allowed to call the service from a page (CORS): the desktop host's own origin and
  // the development origins given in HALOVARDE_CORS_ORIGINS.
  std::vector<std::string> cors_origins;
  std::size_t max_json_body_bytes = 2 * 1024 * 1024;
  std::size_t max_upload_bytes = 64 * 1024 * 1024;
  unsigned worker_threads = 8;
  unsigned io_threads = 2;
  unsigned db_connections = 16;
  std::string log_level = "info";
  bool log_requests = true;
  // Origin of the client pages that mailed links open (invitations, password resets); empty:
  // the service's own listening address.
  std::string public_url;
  // Addresses of reverse proxies in front of the service: for a request from one of them, the
  // client's address (sign-in attempt limits, session records) is read from X-Forwarded-For.
  std::vector<std::string> trusted_proxies;
  // Secrets; empty means "generated on first start into the data folder".
  std::string token_signing_key;
  std::string encryption_key;
};

// The desktop host's page origin, always allowed by CORS.
inline constexpr const char* kDesktopHostOrigin = "halovarde://app";

// Reads the environment. Throws std::invalid_argument with a clear message for a bad value.
Settings LoadSettingsFromEnvironment();

// Names of the recognised environment variables (documented in the README).
const std::vector<std::string>& KnownSettingNames();

}  // namespace halovarde
