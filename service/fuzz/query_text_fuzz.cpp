// Parses arbitrary text as the reference routes' query values (decimals, bounding boxes, UN/LOCODEs):
// whatever is accepted is finite, and a box has west <= east and south <= north.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reference/query_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ref = halovarde::reference;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto d = ref::ParseDecimal(text); d && !std::isfinite(*d)) std::abort();
  if (auto box = ref::ParseBBox(text);
      box && !(box->west <= box->east && box->south <= box->north && box->west >= -180 && box->east <= 180 &&
               box->south >= -90 && box->north <= 90))
    std::abort();
  if (auto code = ref::NormaliseLocode(text); code && code->size() != 5) std::abort();
  return 0;
}
