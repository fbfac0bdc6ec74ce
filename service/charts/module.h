// The charts subsystem: the chart host, which serves the inland chart archives of a folder at
// GET/HEAD /ienc/<CC>.pmtiles to anyone (ranged reads, strong ETag; chart_host.h).
#pragma once
#include <filesystem>

#include "core/module.h"

namespace halovarde::charts {

class ChartsModule : public Module {
 public:
  // `folder`: where "<CC>.pmtiles" files are read, at each request (a missing file answers 404).
  explicit ChartsModule(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::string_view Name() const override { return "charts"; }
  void RegisterRoutes(http::Router& router) override;

 private:
  std::filesystem::path folder_;
};

}  // namespace halovarde::charts
