// Reads arbitrary text as the reference dataset's delimited tables (both separators): a table is
// read or refused with std::runtime_error, never anything else; every row read has cells, and
// search folding accepts whatever the cells hold.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "reference/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (char delimiter : {';', ','}) {
    try {
      auto table = halovarde::reference::ParseDelimited(text, delimiter);
      for (const auto& row : table.rows) {
        if (row.empty()) std::abort();
        for (const auto& cell : row) (void)halovarde::reference::FoldForSearch(cell);
      }
      for (const auto& name : table.columns) (void)table.Column(name);
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
