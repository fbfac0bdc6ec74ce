// The asset bundle linked into the executable by bundle_blob.S (.incbin of the packed blob).
#include "bundle/bundle.h"

// The symbols bundle_blob.S defines: their names are the assembly's.
extern "C" const std::uint8_t halovarde_bundle_start[];  // NOLINT(readability-identifier-naming)
extern "C" const std::uint8_t halovarde_bundle_end[];    // NOLINT(readability-identifier-naming)

namespace halovarde::bundle {

std::span<const std::uint8_t> EmbeddedBlob() {
  return {halovarde_bundle_start, static_cast<std::size_t>(halovarde_bundle_end - halovarde_bundle_start)};
}

}  // namespace halovarde::bundle
