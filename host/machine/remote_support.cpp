/*
 * Gathers the JSON files of the remote-support folder into one state object and writes two of
 * them. Reading turns an unreadable or unparsable file into a JSON null, while writing reports
 * failure as bridge::CommandError. SetChoice and SetOrg both go through WriteConsent, which checks
 * the folder, renders the object with sorted keys and hands the text to WriteFileAtomically.
 */
#include "machine/remote_support.h"

#include <algorithm>

#include "bridge/bridge.h"
#include "common/files.h"
#include "platform/system.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace halovarde::machine {
namespace {

json::value ReadJsonFile(const fs::path& file) {
  auto bytes = ReadFileBytes(file);
  if (!bytes) return nullptr;
  boost::system::error_code ec;
  json::value parsed = json::parse(StripBom(*bytes), ec);
  return ec ? json::value(nullptr) : parsed;
}

void WriteConsent(const fs::path& folder, const char* name, const json::object& content) {
  // With ec, a failed check counts as "not a directory" instead of throwing filesystem_error, so
  // the caller gets kNotInstalled.
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw bridge::CommandError(kNotInstalled);
  try {
    WriteFileAtomically(folder / name, SortedCompactJson(content));
  } catch (const std::runtime_error& e) {
    throw bridge::CommandError(e.what());
  }
}

// Appends to `out` recursively, sorting pointers to the members so that the input is neither
// changed nor copied. {"b":1,"a":[3,2]} becomes {"a":[3,2],"b":1}: arrays keep their order.
void SortInto(const json::value& in, std::string& out) {
  if (const auto* obj = in.if_object()) {
    std::vector<const json::key_value_pair*> members;
    for (const auto& kv : *obj) members.push_back(&kv);
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->key() < b->key(); });
    out += '{';
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i) out += ',';
      // Serializing the key as a JSON string adds the quotes and the escapes.
      out += json::serialize(json::string(members[i]->key()));
      out += ':';
      SortInto(members[i]->value(), out);
    }
    out += '}';
  } else if (const auto* arr = in.if_array()) {
    out += '[';
    for (std::size_t i = 0; i < arr->size(); ++i) {
      if (i) out += ',';
      SortInto((*arr)[i], out);
    }
    out += ']';
  } else {
    out += json::serialize(in);
  }
}

}  // namespace

fs::path RemoteSupportFolder() {
  // A variable that is set but empty is passed over; joined as it is, it would give a path
  // relative to the working directory.
  if (auto program_data = platform::Env("ProgramData"); program_data && !program_data->empty()) {
    return PathFromUtf8(*program_data) / "Halovarde" / "remote-support";
  }
  return platform::MachineDataFolder() / "remote-support";
}

std::optional<std::string> Hostname() {
  if (auto name = platform::Env("COMPUTERNAME"); name && !name->empty()) return name;
  return platform::HostName();
}

json::object RemoteSupportState(const fs::path& folder, const std::optional<std::string>& hostname) {
  std::error_code ec;
  json::object state;
  // The object keeps insertion order, so the order of these assignments is the order of the keys
  // in the result.
  state["available"] = fs::is_directory(folder, ec);
  state["hostname"] = hostname ? json::value(json::string(*hostname)) : json::value(nullptr);
  state["choice"] = ReadJsonFile(folder / "choice.json");
  state["org"] = ReadJsonFile(folder / "org.json");
  state["status"] = ReadJsonFile(folder / "status.json");
  return state;
}

void SetChoice(const fs::path& folder, bool enabled, const std::string& decided_at) {
  WriteConsent(folder, "choice.json", {{"decidedAt", decided_at}, {"enabled", enabled}, {"source", "ui"}});
}

void SetOrg(const fs::path& folder, bool allowed, const std::string& checked_at) {
  WriteConsent(folder, "org.json", {{"allowed", allowed}, {"checkedAt", checked_at}});
}

std::string SortedCompactJson(const json::value& value) {
  std::string out;
  SortInto(value, out);
  return out;
}

}  // namespace halovarde::machine
