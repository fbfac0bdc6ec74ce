#include "core/documents/fonts.h"

#include <fontconfig/fontconfig.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <mutex>

#include "core/config.h"

namespace halovarde::documents {
namespace fs = std::filesystem;
namespace {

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
    if (!settings.client_dir.empty()) dirs.push_back(settings.client_dir / "fonts");
#ifdef HALOVARDE_SOURCE_ROOT
    dirs.push_back(fs::path(HALOVARDE_SOURCE_ROOT) / "node_modules/geist/dist/fonts/geist-sans");
#endif
    for (const auto& d : dirs) {
      std::error_code ec;
      if (fs::is_directory(d, ec) && FcConfigAppFontAddDir(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(d.c_str())))
        spdlog::debug("document fonts from {}", d.string());
    }
    spdlog::info("documents use {}", HasFamily("Geist") ? "Geist" : "DejaVu Sans (Geist not found)");
  });
}

const std::string& FontFamilies() {
  static const std::string kFamilies = "Geist, DejaVu Sans";
  return kFamilies;
}

}  // namespace halovarde::documents
