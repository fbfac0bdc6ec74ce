// The typeface of generated documents. The interface typeface (Geist) is used when its TrueType
// files are found — in HALOVARDE_FONT_DIR, in fonts/ beside the executable (the build copies
// them there from the client's `geist` package), in the built client's fonts folder or the
// source tree's node_modules/geist — and DejaVu Sans (Debian fonts-dejavu-core) otherwise, so
// the service never depends on node_modules at run time. Fonts are embedded (subset) in every
// PDF. WOFF2 files are not used: Cairo cannot embed them.
#pragma once
#include <string>

namespace halovarde {
struct Settings;
}

namespace halovarde::documents {

// Adds the folders above to the fonts the renderer sees. Call once at start.
void UseFontDirectories(const Settings& settings);
// The family the renderer asks for ("Geist, DejaVu Sans").
const std::string& FontFamilies();

}  // namespace halovarde::documents
