// Feeds arbitrary bytes, split at a position taken from the input, to the multipart parser.
#include <cstdint>
#include <filesystem>

#include "core/http/api_error.h"
#include "core/http/multipart.h"

// The first byte picks the cut and the rest is the body, given to the parser in two pieces; an
// ApiError is an accepted refusal, while any other exception ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto dir = [] {
    auto d = std::filesystem::temp_directory_path() / "halovarde-fuzz-multipart";
    std::filesystem::create_directories(d);
    return d;
  }();
  if (size < 1) return 0;
  // At most size - 1, the length of `input`, so neither substr can start past the end.
  std::size_t split = data[0] % (size);
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    halovarde::http::MultipartParser parser("fuzzB", dir);
    parser.Feed(input.substr(0, split));
    parser.Feed(input.substr(std::min(split, input.size())));
    parser.Finish();
    for (auto& f : parser.TakeFiles()) std::filesystem::remove(f.path);
  } catch (const halovarde::http::ApiError&) {
  }
  return 0;
}
