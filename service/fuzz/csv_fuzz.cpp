// Writes arbitrary cells with the CSV writer and reads them back: every text cell must come
// back intact apart from the neutralising apostrophe, and none may start as a formula.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/documents/writers.h"

namespace {

// A minimal RFC 4180 reader for one row, separator ';'.
std::vector<std::string> ReadRow(std::string_view csv) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    char c = csv[i];
    if (quoted) {
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') cells.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else cells.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      cells.emplace_back();
    } else if (c == '\r' && i + 2 == csv.size()) {
      break;
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> cells;
  for (std::size_t start = 0; start <= input.size();) {  // cells separated by NUL bytes
    auto end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    cells.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  halovarde::documents::CsvWriter csv(';', false);
  csv.Row(cells);
  auto back = ReadRow(csv.str());
  if (back.size() != cells.size()) std::abort();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string& got = back[i];
    if (!got.empty() && std::string_view("=+-@\t\r").find(got.front()) != std::string_view::npos) std::abort();
    if (got != halovarde::documents::NeutraliseCsvText(cells[i])) std::abort();
  }
  return 0;
}
