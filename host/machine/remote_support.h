// The remote-support bridge: the host reads the support agent's folder and writes the two
// consents there. The folder is never created by the host: its existence means the agent is
// installed.
//   choice.json  {"decidedAt":…,"enabled":…,"source":"ui"}   written by remote_support_set_choice
//   org.json     {"allowed":…,"checkedAt":…}                  written by remote_support_set_org
//   status.json  written by the agent, only read here
#pragma once

#include <boost/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace halovarde::machine {

// The environment variable "ProgramData" followed by Halovarde/remote-support; without it the
// platform's machine-wide folder (platform::MachineDataFolder) followed by remote-support.
std::filesystem::path RemoteSupportFolder();

// The PC's name: the environment variable "COMPUTERNAME", else the system's host name.
std::optional<std::string> Hostname();

// {"available","hostname","choice","org","status"} in that order. A missing, corrupt or
// half-written file reads as null; a leading byte-order mark is ignored. Never throws.
boost::json::object RemoteSupportState(const std::filesystem::path& folder, const std::optional<std::string>& hostname);

inline constexpr const char* kNotInstalled = "support à distance non installé sur ce PC";

// Write the consent files (compact JSON, keys in alphabetical order, replaced atomically).
// Throw bridge::CommandError with kNotInstalled when the folder is missing, or the system's text.
void SetChoice(const std::filesystem::path& folder, bool enabled, const std::string& decided_at);
void SetOrg(const std::filesystem::path& folder, bool allowed, const std::string& checked_at);

// Compact JSON with the keys of every object in alphabetical (byte) order.
std::string SortedCompactJson(const boost::json::value& value);

}  // namespace halovarde::machine
