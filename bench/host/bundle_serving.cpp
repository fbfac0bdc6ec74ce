// Serving every entry of the asset bundle (look-up + brotli decompression) against reading the
// same files from disk, in one run. Prints the ratio at the end.
//   build/bench/host/bench_bundle_serving [client-dir]
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "bundle/bundle.h"
#include "packer.h"

namespace fs = std::filesystem;
using namespace halovarde;

namespace {

// blob is declared before table, so the bytes handed to Parse outlive the table when the fixture
// is destroyed. bytes is the total size of the source files and not of the packed blob.
struct Fixture {
  std::vector<pack::PackedEntry> files;
  std::string blob;
  bundle::AssetTable table;
  std::uint64_t bytes = 0;
};

// The static is built on the first call, by whichever benchmark runs first. Both benchmarks call
// this before their timing loop, so packing and parsing stay out of the measured time.
Fixture& Data() {
  static Fixture f = [] {
    Fixture f;
    const std::vector<fs::path> folders = {HALOVARDE_BENCH_ASSETS_DIR, HALOVARDE_BENCH_CLIENT_DIR};
    const fs::path out = fs::temp_directory_path() / "halovarde-bench-bundle.bin";
    pack::PackFolders(folders, out, std::thread::hardware_concurrency());
    std::ifstream in(out, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // str() on an rvalue stream hands over its buffer instead of copying the whole blob.
    f.blob = std::move(ss).str();
    f.table = bundle::AssetTable::Parse({reinterpret_cast<const std::uint8_t*>(f.blob.data()), f.blob.size()});
    f.files = pack::ListEntries(folders);
    for (const auto& e : f.files) f.bytes += e.size;
    return f;
  }();
  return f;
}

void ServeFromBundle(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    for (const auto& e : f.files) benchmark::DoNotOptimize(f.table.Serve(e.path));
  }
  // Counts source sizes, as ReadFromDisk does, so the two throughputs compare directly: 10
  // iterations over 3,000,000 bytes report 30,000,000, however small the blob is.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
  state.counters["entries"] = static_cast<double>(f.files.size());
}

void ReadFromDisk(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    for (const auto& e : f.files) {
      std::ifstream in(e.source, std::ios::binary);
      // Allocating and filling the buffer is part of the measured time, as is opening the file.
      std::string bytes(e.size, '\0');
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      benchmark::DoNotOptimize(bytes);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}

BENCHMARK(ServeFromBundle)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFromDisk)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Both benchmarks are registered in milliseconds, so the adjusted times divide without
    // conversion.
    for (const auto& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A filter on the command line can leave one benchmark out; then no ratio is printed. With 30
    // ms against 20 ms it prints 1.5, so a value above 1 means the bundle is slower.
    if (times_.count("ServeFromBundle") && times_.count("ReadFromDisk")) {
      std::cout << "bundle serving / disk reading time ratio: "
                << times_["ServeFromBundle"] / times_["ReadFromDisk"] << "\n";
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
