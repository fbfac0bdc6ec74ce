/*
 * Keeps named JSON objects in memory, each backed by a file in one folder. Load reads the file on
 * first use and then answers from memory; changes made through its reference reach the disk only
 * with Save.
 */
#include "bridge/kv_store.h"

#include "bridge/bridge.h"
#include "common/files.h"

namespace halovarde::bridge {

KvStore::KvStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path KvStore::FileOf(const std::string& name) const {
  const bool plain = !name.empty() && name.front() != '.' &&
                     name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
                         std::string::npos;
  if (!plain) throw CommandError("nom de magasin invalide : " + name);
  return folder_ / name;
}

boost::json::object& KvStore::Load(const std::string& name) {
  auto it = stores_.find(name);
  if (it != stores_.end()) return it->second;
  return Reload(name);
}

// Discards unsaved changes to this store. Content that does not parse, or is not an object, gives
// an empty store instead of an error.
boost::json::object& KvStore::Reload(const std::string& name) {
  boost::json::object values;
  if (auto bytes = ReadFileBytes(FileOf(name))) {
    boost::system::error_code ec;
    auto parsed = boost::json::parse(StripBom(*bytes), ec);
    if (!ec && parsed.is_object()) values = std::move(parsed.as_object());
  }
  return stores_[name] = std::move(values);
}

void KvStore::Save(const std::string& name) {
  const auto file = FileOf(name);
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  try {
    // Load makes a store that was not yet in memory come from its file before it is written.
    WriteFileAtomically(file, boost::json::serialize(Load(name)));
  } catch (const std::runtime_error& e) {
    throw CommandError(e.what());
  }
}

}  // namespace halovarde::bridge
