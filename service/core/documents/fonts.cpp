/*
 * Registers font files with fontconfig for this process and supplies the family list that text
 * layout asks for. The registration runs once, whatever the number of calls, and must come before
 * the first layout that needs those fonts.
 */
#include "core/documents/fonts.h"

#include <fontconfig/fontconfig.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <mutex>

#include "core/config.h"

namespace halovarde::documents {
namespace fs = std::filesystem;
namespace {

// Lists the fonts that really carry the family; a best-match query would return a substitute
// instead. The null configuration means the current one, which includes files added by the
// application.
bool HasFamily(const char* family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* props = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, props);
  bool found = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(props);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

void UseFontDirectories(const Settings& settings) {
  static std::once_flag once;
  std::call_once(once, [&] {
    std::vector<fs::path> dirs;
    if (!settings.font_dir.empty()) dirs.push_back(settings.font_dir);
    std::error_code ec;
    // Beside the executable: the build copies the client's Geist files there.
    if (auto exe = fs::read_symlink("/proc/self/exe", ec); !ec) dirs.push_back(exe.parent_path() / "fonts");
    if (!settings.client_dir.empty()) dirs.push_back(settings.client_dir / "fonts");
#ifdef HALOVARDE_SOURCE_ROOT
    dirs.push_back(fs::path(HALOVARDE_SOURCE_ROOT) / "node_modules/geist/dist/fonts/geist-sans");
#endif
    int added = 0;
    for (const auto& d : dirs) {
      // The folders are candidates, so a missing one is skipped. The error_code overloads keep an
      // unreadable folder from throwing.
      if (!fs::is_directory(d, ec)) continue;
      // TrueType and OpenType files only: Cairo cannot embed the web's WOFF2 files in a PDF.
      for (auto it = fs::recursive_directory_iterator(d, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string ext = it->path().extension().string();
        if ((ext == ".ttf" || ext == ".otf") &&
            FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(it->path().c_str())))
          ++added;
      }
    }
    spdlog::debug("{} document font file(s) added", added);
    // Checked after the loop so that files just added count.
    spdlog::info("documents use {}", HasFamily("Geist") ? "Geist" : "DejaVu Sans (Geist not found)");
  });
}

const std::string& FontFamilies() {
  // Pango tries the families in this order.
  static const std::string kFamilies = "Geist, DejaVu Sans";
  return kFamilies;
}

}  // namespace halovarde::documents
