// Small file helpers shared by the host's writers, and the one conversion between the UTF-8 texts
// the page and the bridge carry and file-system paths (UTF-16 on Windows, bytes on Linux).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halovarde {

// Whole file as bytes; nullopt when it cannot be opened.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Replaces `path` atomically: writes a temporary file beside it, flushes it to disk and renames it
// over the target, so a reader sees the old or the new content, never half of it.
// Throws std::runtime_error with the system's error text. One form per platform
// (platform/gtk/files_linux.cpp, platform/win/files_win.cpp).
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The path named by a UTF-8 text, never read in the system's ANSI code page.
std::filesystem::path PathFromUtf8(std::string_view text);
// The UTF-8 text of a path.
std::string Utf8FromPath(const std::filesystem::path& path);

// `text` without a leading UTF-8 byte-order mark.
std::string_view StripBom(std::string_view text);

}  // namespace halovarde
