// Relay batches of arbitrary lines through the whole reading: line and TAG parsing, own fixes,
// AIS reassembly and payload decoding. Nothing may crash, and what comes out must be sane:
// accepted fixes in range and in time order, counts that add up.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "positions/ingest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halovarde;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= input.size();) {
    auto end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    lines.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  auto now = SystemTime(std::chrono::milliseconds(1'767'268'800'000));
  auto out = positions::ReadBatch({.lines = &lines, .now = now, .own_mmsi = std::string("226012340")});
  if (out.lines != static_cast<int>(lines.size()) || out.sentences > out.lines) std::abort();
  for (std::size_t i = 0; i < out.fixes.size(); ++i) {
    const auto& f = out.fixes[i].fix;
    if (!std::isfinite(f.latitude) || std::abs(f.latitude) > 90 || std::abs(f.longitude) > 180) std::abort();
    if (f.at > now + std::chrono::milliseconds(positions::kFutureAllowanceMs)) std::abort();
    if (i > 0 && !(out.fixes[i - 1].fix.at < f.at)) std::abort();
  }
  for (const auto& t : out.traffic)
    if (t.message.mmsi.size() != 9 || t.message.mmsi == "226012340") std::abort();
  return 0;
}
