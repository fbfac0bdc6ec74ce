// The key-value store facility: named JSON files (such as "machine.json") in the application's
// data folder, each one JSON object. Values live in memory once loaded; `Save` writes the file
// atomically. Main thread only.
#pragma once

#include <boost/json.hpp>

#include <filesystem>
#include <map>
#include <string>

namespace halovarde::bridge {

class KvStore {
 public:
  explicit KvStore(std::filesystem::path folder);

  // The store file name must be a plain file name ("machine.json"): no folder, no leading dot.
  // Throws CommandError otherwise, or when a file cannot be written.
  boost::json::object& Load(const std::string& name);
  boost::json::object& Reload(const std::string& name);
  void Save(const std::string& name);
  std::filesystem::path FileOf(const std::string& name) const;

 private:
  std::filesystem::path folder_;
  std::map<std::string, boost::json::object> stores_;
};

}  // namespace halovarde::bridge
