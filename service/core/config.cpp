/*
 * Builds the service's Settings from the HALOVARDE_* environment variables, each with its default.
 * Env() and Number() read single values, SplitList() and ParseListen() take the compound ones
 * apart, and a bad number or listen address throws, so loading stops instead of going on with a
 * guess. A new setting needs a line in LoadSettingsFromEnvironment() and its name in one of the
 * two lists, or WarnUnknownSettings() reports it as ignored.
 */
#include "core/config.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this null-terminated array of "NAME=value" strings.
extern char** environ;

namespace halovarde {
namespace {

// A variable that is set but empty counts as unset and takes the fallback.
std::string Env(const char* name, std::string fallback = {}) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// Both limits are inclusive and apply to the variable's text only; the fallback is returned
// unchecked.
unsigned long Number(const char* name, unsigned long fallback, unsigned long min, unsigned long max) {
  std::string text = Env(name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 10);
  // `*end` catches text after the number, as in "10MB". "-1" wraps to the largest unsigned value
  // and so fails the upper limit.
  if (*end || v < min || v > max)
    throw std::invalid_argument(std::string(name) + " must be a number from " + std::to_string(min) +
                                " to " + std::to_string(max));
  return v;
}

// Splits at commas, trims blanks and trailing slashes, and drops empty items: " a/ ,,b" gives "a"
// and "b". Origins are compared as text, so a final slash would make them differ.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The last item ends at `text.size()`, which puts `start` one past it and ends the loop.
  while (start <= text.size()) {
    auto end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    item.erase(0, item.find_first_not_of(" \t"));
    // With nothing left to keep, `find_last_not_of` returns npos, and npos + 1 is 0, so the whole
    // item is erased.
    item.erase(item.find_last_not_of(" \t/") + 1);
    if (!item.empty()) out.push_back(item);
    start = end + 1;
  }
  return out;
}

void ParseListen(const std::string& text, Settings& s) {
  // The last colon, since an IPv6 host has colons of its own: "[::1]:8080" gives host "::1", its
  // brackets removed below, and port 8080.
  auto colon = text.rfind(':');
  if (colon == std::string::npos) throw std::invalid_argument("HALOVARDE_LISTEN must be HOST:PORT");
  s.listen_host = text.substr(0, colon);
  if (s.listen_host.size() > 2 && s.listen_host.front() == '[') s.listen_host = s.listen_host.substr(1, s.listen_host.size() - 2);
  char* end = nullptr;
  long port = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (*end || port < 0 || port > 65535) throw std::invalid_argument("HALOVARDE_LISTEN has a bad port");
  s.listen_port = static_cast<std::uint16_t>(port);
}

// Only logs, so a misspelt name gets noticed without stopping the service. Names starting with
// HALOVARDE_TEST_ are exempt.
void WarnUnknownSettings() {
  const auto& known = KnownSettingNames();
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    if (entry.rfind("HALOVARDE_", 0) != 0) continue;
    std::string name(entry.substr(0, entry.find('=')));
    const auto& more = CapabilitySettingNames();
    if (std::find(known.begin(), known.end(), name) == known.end() &&
        std::find(more.begin(), more.end(), name) == more.end() && name.rfind("HALOVARDE_TEST_", 0) != 0)
      spdlog::warn("unknown setting {} is ignored", name);
  }
}

}  // namespace

// Names of settings for the capabilities and providers. The list serves the check for unknown
// names; it does not cause anything to be read.
const std::vector<std::string>& CapabilitySettingNames() {
  static const std::vector<std::string> kNames = {
      "HALOVARDE_MAX_PHOTO_MB",    "HALOVARDE_FONT_DIR",       "HALOVARDE_JOB_WORKERS",
      "HALOVARDE_SMTP_URL",        "HALOVARDE_SMTP_USER",      "HALOVARDE_SMTP_PASSWORD",
      "HALOVARDE_MAIL_FROM",       "HALOVARDE_OUTBOUND_ALLOW", "HALOVARDE_AI_URL",
      "HALOVARDE_AI_MODEL",        "HALOVARDE_AI_KEY",         "HALOVARDE_AI_BUDGET_CENTS",
      "HALOVARDE_AI_INPUT_PRICE_CENTS",                        "HALOVARDE_AI_OUTPUT_PRICE_CENTS",
      "HALOVARDE_WEATHER_URL",     "HALOVARDE_RELIEF_TILES_URL", "HALOVARDE_DEMO_INGEST_KEY"};
  return kNames;
}

// The rest of the known names, for the same check.
const std::vector<std::string>& KnownSettingNames() {
  static const std::vector<std::string> kNames = {
      "HALOVARDE_LISTEN",          "HALOVARDE_DATA_DIR",       "HALOVARDE_DATABASE_URL",
      "HALOVARDE_CLIENT_DIR",      "HALOVARDE_IENC_DIR",       "HALOVARDE_CORS_ORIGINS",   "HALOVARDE_RELEASES_DIR",   "HALOVARDE_MAX_JSON_BODY_KB",
      "HALOVARDE_MAX_UPLOAD_MB",   "HALOVARDE_WORKERS",        "HALOVARDE_DB_CONNECTIONS",
      "HALOVARDE_LOG_LEVEL",       "HALOVARDE_LOG_REQUESTS",   "HALOVARDE_TOKEN_SIGNING_KEY",
      "HALOVARDE_ENCRYPTION_KEY",  "HALOVARDE_PUBLIC_URL",
      "HALOVARDE_TRUSTED_PROXIES", "HALOVARDE_REFRESH_GRACE_SECONDS", "HALOVARDE_CONNECT_SOURCES", "HALOVARDE_LIVE_RECHECK_SECONDS"};
  return kNames;
}

Settings LoadSettingsFromEnvironment() {
  Settings s;
  ParseListen(Env("HALOVARDE_LISTEN", "127.0.0.1:8080"), s);
  s.data_dir = Env("HALOVARDE_DATA_DIR", "data");
  s.database_url = Env("HALOVARDE_DATABASE_URL");
  s.client_dir = Env("HALOVARDE_CLIENT_DIR");
  // The default is joined from two literals at compile time, so HALOVARDE_SOURCE_ROOT must be
  // defined as a string literal.
  s.ienc_dir = Env("HALOVARDE_IENC_DIR", HALOVARDE_SOURCE_ROOT "/assets/ienc");
  // Unset: the maps' background tiles (the street map and the satellite imagery).
  s.connect_sources = SplitList(Env("HALOVARDE_CONNECT_SOURCES", "https://tile.openstreetmap.org,https://server.arcgisonline.com"));
  s.releases_dir = Env("HALOVARDE_RELEASES_DIR");
  s.cors_origins = SplitList(Env("HALOVARDE_CORS_ORIGINS"));
  // Added after the variable is read, so the desktop client's origin is allowed whatever the list
  // says.
  s.cors_origins.insert(s.cors_origins.begin(), kDesktopHostOrigin);
  // Given in KiB, kept in bytes: the default of 2048 is 2 MiB, and the limit of 1 << 20 is 1 GiB.
  s.max_json_body_bytes = Number("HALOVARDE_MAX_JSON_BODY_KB", 2048, 16, 1 << 20) * 1024;
  s.max_upload_bytes = Number("HALOVARDE_MAX_UPLOAD_MB", 64, 1, 4096) * 1024 * 1024;
  // `hardware_concurrency` may return 0 when it cannot tell; this makes it at least 2.
  unsigned hw = std::max(2u, std::thread::hardware_concurrency());
  // Handlers are CPU work on SQLite and short waits on PostgreSQL: one thread per core serves
  // both; the I/O threads also answer health checks and the client's files themselves.
  s.worker_threads = static_cast<unsigned>(Number("HALOVARDE_WORKERS", std::clamp(hw, 4u, 32u), 1, 256));
  // A quarter of the cores, from 2 to 8: 16 cores give 4. No variable changes it.
  s.io_threads = std::clamp(hw / 4, 2u, 8u);
  // Follows the worker count, also when that was set by hand: 16 workers give 20 connections, one
  // for each and four to spare.
  s.db_connections = static_cast<unsigned>(Number("HALOVARDE_DB_CONNECTIONS", s.worker_threads + 4, 1, 512));
  s.log_level = Env("HALOVARDE_LOG_LEVEL", "info");
  // Only "0" turns request logging off.
  s.log_requests = Env("HALOVARDE_LOG_REQUESTS", "1") != "0";
  s.public_url = Env("HALOVARDE_PUBLIC_URL");
  s.trusted_proxies = SplitList(Env("HALOVARDE_TRUSTED_PROXIES"));
  s.refresh_grace = std::chrono::seconds(Number("HALOVARDE_REFRESH_GRACE_SECONDS", 30, 0, 600));
  s.live_session_recheck = std::chrono::seconds(Number("HALOVARDE_LIVE_RECHECK_SECONDS", 60, 1, 3600));
  s.token_signing_key = Env("HALOVARDE_TOKEN_SIGNING_KEY");
  s.encryption_key = Env("HALOVARDE_ENCRYPTION_KEY");
  s.max_photo_bytes = Number("HALOVARDE_MAX_PHOTO_MB", 10, 1, 100) * 1024 * 1024;
  s.font_dir = Env("HALOVARDE_FONT_DIR");
  // 0 is accepted and means no job workers.
  s.job_workers = static_cast<unsigned>(Number("HALOVARDE_JOB_WORKERS", 2, 0, 64));
  s.smtp_url = Env("HALOVARDE_SMTP_URL");
  s.smtp_user = Env("HALOVARDE_SMTP_USER");
  s.smtp_password = Env("HALOVARDE_SMTP_PASSWORD");
  s.mail_from = Env("HALOVARDE_MAIL_FROM", "Halovarde <no-reply@halovarde.invalid>");
  s.outbound_allow = SplitList(Env("HALOVARDE_OUTBOUND_ALLOW"));
  s.ai_url = Env("HALOVARDE_AI_URL");
  s.ai_model = Env("HALOVARDE_AI_MODEL", "gpt-4o-mini");
  s.ai_key = Env("HALOVARDE_AI_KEY");
  s.ai_monthly_budget_cents = static_cast<std::int64_t>(Number("HALOVARDE_AI_BUDGET_CENTS", 2000, 0, 100000000));
  s.ai_input_price_cents_per_mtok = static_cast<std::int64_t>(Number("HALOVARDE_AI_INPUT_PRICE_CENTS", 50, 0, 1000000));
  s.ai_output_price_cents_per_mtok = static_cast<std::int64_t>(Number("HALOVARDE_AI_OUTPUT_PRICE_CENTS", 150, 0, 1000000));
  s.weather_url = Env("HALOVARDE_WEATHER_URL");
  s.relief_tiles_url = Env("HALOVARDE_RELIEF_TILES_URL");
  s.demo_ingest_key = Env("HALOVARDE_DEMO_INGEST_KEY");
  // Comes last, so a value that is refused throws before any warning is logged.
  WarnUnknownSettings();
  return s;
}

}  // namespace halovarde
