// Reads a reference directory into a Dataset. The directory holds `manifest.json`, which names
// the files of each layer (GeoJSON for the network, delimited text for the nomenclatures) and
// how their properties map to our fields, so a network as an authority publishes it is read
// by writing a manifest, without code. Format: service/reference/README.md.
#pragma once
#include "reference/model.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace halovarde::reference {

class DatasetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ReadReport {
  std::vector<std::string> warnings;  // records skipped or adjusted, one line each
};

// Throws DatasetError for a missing or malformed manifest or file (the message names the
// file). Records that cannot be used (no geometry, no name) are skipped with a warning.
Dataset ReadDatasetDir(const std::filesystem::path& dir, ReadReport* report = nullptr);

// Completes a dataset after reading: kilometre anchors from kilometre points and lock
// kilometres, waterways of locks, bridges and ports left without one (the nearest axis within
// `max_attach_m`), stable ids. Called by ReadDatasetDir; exposed for generated datasets.
void FinishDataset(Dataset& ds, ReadReport* report, double max_attach_m = 2000);

// Kilometre at `along_m` metres from the axis start, from the waterway's anchors (linear
// between them, extended past the ends), else its start/end kilometres, else the distance.
double KmAt(const Waterway& w, double along_m);

}  // namespace halovarde::reference
