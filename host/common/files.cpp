/*
 * Reads files whole, converts between UTF-8 text and paths through char8_t so that the encoding is
 * explicit, and strips a leading byte-order mark.
 */
#include "common/files.h"

#include <fstream>
#include <sstream>

namespace halovarde {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  // An empty file yields an empty string, not nullopt: inserting no characters only sets a failure
  // bit on ss, which is not consulted.
  ss << in.rdbuf();
  return std::move(ss).str();
}

std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string_view StripBom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

}  // namespace halovarde
