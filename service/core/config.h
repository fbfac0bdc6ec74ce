// Service settings, read once at start from HALOVARDE_* environment variables.
#pragma once
#include <chrono>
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
  // The inland chart archives served at /ienc/<CC>.pmtiles; default the tree's generated
  // assets/ienc (a missing folder serves nothing).
  std::filesystem::path ienc_dir;
  // Origins the served client may connect to besides its own (a build whose API_URLS names
  // other services); its pages' Content-Security-Policy allows no other.
  std::vector<std::string> connect_sources;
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
  // How long a refresh token just rotated is accepted again (its answer lost on the way), answered
  // with the same successor; presented later it revokes the session.
  std::chrono::seconds refresh_grace{30};
  // How often a live socket checks its session again, besides the signals of ended sessions.
  std::chrono::milliseconds live_session_recheck{std::chrono::seconds(60)};
  // Secrets; empty means "generated on first start into the data folder".
  std::string token_signing_key;
  std::string encryption_key;

  // Shared capabilities (files, mail, jobs, outbound calls, AI, speech).
  std::size_t max_photo_bytes = 10 * 1024 * 1024;  // decoded size of one base64 photo
  std::filesystem::path font_dir;     // extra fonts for generated documents (e.g. Geist)
  unsigned job_workers = 2;           // 0: this instance runs no background jobs
  std::string smtp_url;               // smtp://host:port or smtps://host:port; empty: mail stays queued
  std::string smtp_user;
  std::string smtp_password;          // never logged
  std::string mail_from;              // "Halovarde <no-reply@example.org>"
  // Hosts the outbound guard lets through although internal: "127.0.0.1:8025", "10.1.2.3", "10.0.0.0/8".
  std::vector<std::string> outbound_allow;
  std::string ai_url;                 // OpenAI-compatible base URL ending in /v1; empty: no AI
  std::string ai_model;
  std::string ai_key;                 // never logged
  std::int64_t ai_monthly_budget_cents = 2000;  // per organisation unless set otherwise
  std::int64_t ai_input_price_cents_per_mtok = 50;    // cost accounting, per million tokens
  std::int64_t ai_output_price_cents_per_mtok = 150;
  // Outside sources of the maps: a weather service answering the Open-Meteo forecast form
  // (base URL), and a Terrarium elevation tile set ("…/{z}/{x}/{y}.png" is appended). Empty: none.
  std::string weather_url;
  std::string relief_tiles_url;
  // The ingest key `seed-demo` gives the demo's running boat, for the relay `make run` starts.
  std::string demo_ingest_key;  // never logged
};

// The desktop host's page origin, always allowed by CORS.
inline constexpr const char* kDesktopHostOrigin = "halovarde://app";

// Reads the environment. Throws std::invalid_argument with a clear message for a bad value.
Settings LoadSettingsFromEnvironment();

// Names of the recognised environment variables (documented in the README).
const std::vector<std::string>& KnownSettingNames();
// The settings of the shared capabilities (files, mail, jobs, outbound calls, AI).
const std::vector<std::string>& CapabilitySettingNames();

}  // namespace halovarde
