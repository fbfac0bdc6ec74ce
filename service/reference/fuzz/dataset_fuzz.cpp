// libFuzzer target for the reference importer: delimited tables and GeoJSON layers as an
// authority might publish them, read through a manifest, then built into a network.
// The first byte picks the input: a table, a waterway layer or a point layer.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "reference/dataset_reader.h"
#include "reference/network.h"
#include "reference/text.h"

namespace {

const std::filesystem::path& Dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("halovarde-ref-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::ofstream(d / "manifest.json")
        << R"({"snap_tolerance_m": 100, "layers": {"waterways": {"file": "w.geojson"},)"
           R"( "locks": {"file": "l.geojson", "properties": {"chambers": "SAS"}}},)"
           R"( "tables": {"adn": {"file": "adn.csv", "delimiter": ";"}}})";
    std::ofstream(d / "w.geojson") << R"({"type":"FeatureCollection","features":[]})";
    std::ofstream(d / "l.geojson") << R"({"type":"FeatureCollection","features":[]})";
    std::ofstream(d / "adn.csv") << "un_number\n";
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  using namespace halovarde::reference;
  if (data[0] % 3 == 0) {
    try {
      ParseDelimited(text, data[0] & 0x80 ? ';' : '\t');
    } catch (const std::runtime_error&) {
    }
    return 0;
  }
  const char* file = data[0] % 3 == 1 ? "w.geojson" : "l.geojson";
  std::ofstream(Dir() / file, std::ios::trunc | std::ios::binary) << text;
  try {
    const Network net(ReadDatasetDir(Dir()));
    net.Snap({2.35, 48.85}, 1e7);
  } catch (const DatasetError&) {
  }
  std::ofstream(Dir() / file, std::ios::trunc) << R"({"type":"FeatureCollection","features":[]})";
  return 0;
}
