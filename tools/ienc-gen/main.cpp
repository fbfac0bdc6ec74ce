// halovarde-ienc-gen: writes the inland chart archives, one "<CC>.pmtiles" per chart country.
//
//   halovarde-ienc-gen --data DIR --out DIR [--charts DIR]
//
// --data    a waterway reference dataset (service/reference/data): the chart objects are
//           derived from its records;
// --charts  optional folder of "<CC>.geojson" files whose features already carry the chart
//           classes; a class found there replaces the derived objects of that class;
// --out     where the archives go. A file is rewritten only when its bytes change.
// Prints one line per country: tiles, bytes and objects by class, or that the country has no
// chart data and its archive holds only its extent. Exit status 1 on an error, 2 on bad usage.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "chart_objects.h"
#include "country_archive.h"
#include "reference/chart_countries.h"
#include "reference/dataset_reader.h"
#include "reference/network.h"

namespace fs = std::filesystem;
using namespace halovarde;

namespace {

struct Options {
  fs::path data, out, charts;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--data") o.data = argv[i + 1];
    else if (flag == "--out") o.out = argv[i + 1];
    else if (flag == "--charts") o.charts = argv[i + 1];
    else return false;
  }
  return argc % 2 == 1 && !o.data.empty() && !o.out.empty();
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes through a temporary file and a rename, so a reader never sees half an archive.
bool WriteIfChanged(const fs::path& file, const std::string& bytes) {
  if (fs::exists(file) && fs::file_size(file) == bytes.size() && ReadAll(file) == bytes) return false;
  const fs::path tmp = file.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    std::cerr << "usage: halovarde-ienc-gen --data DIR --out DIR [--charts DIR]\n";
    return 2;
  }
  try {
    const reference::Network network(reference::ReadDatasetDir(opt.data));
    ienc::CountryFeatures derived = ienc::DeriveChartObjects(network);
    fs::create_directories(opt.out);
    for (std::string_view code : reference::kChartCountries) {
      const std::string country(code);
      std::vector<ienc::ChartFeature> features = std::move(derived[country]);
      const fs::path published = opt.charts / (country + ".geojson");
      if (!opt.charts.empty() && fs::exists(published))
        features = ienc::MergePublished(std::move(features), ienc::ReadChartGeoJson(published));
      const auto archive = ienc::BuildCountryArchive(country, features);
      WriteIfChanged(opt.out / (country + ".pmtiles"), archive.bytes);
      std::cout << country << ": " << archive.tiles << " tiles, " << archive.bytes.size() << " bytes";
      if (archive.extent_only) std::cout << ", no chart data: the country's extent only";
      for (const auto& [cls, n] : archive.objects) std::cout << ", " << (cls.empty() ? "(no class)" : cls) << " " << n;
      std::cout << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "halovarde-ienc-gen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
