// Small file helpers shared by the host's writers.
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
// Throws std::runtime_error with the system's error text.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// `text` without a leading UTF-8 byte-order mark.
std::string_view StripBom(std::string_view text);

}  // namespace halovarde
