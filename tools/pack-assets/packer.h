// Packs folders of built files into the asset bundle blob (format in host/bundle/bundle_format.h).
// Each file becomes one brotli stream under its path relative to its folder, with a leading "/".
// Later folders win when two hold the same path. Packing is incremental: a previous blob and its
// manifest let unchanged files (same source, size and modification time) reuse their compressed
// bytes, and the blob is rewritten only when its content changes. The client build's compressed
// copies ("<file>.br", "<file>.gz" beside their file) are not entries of their own; a file's
// brotli copy, when not older than the file, is taken as its stream instead of compressing again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace halovarde::pack {

struct PackedEntry {
  std::string path;        // "/assets/app.js"
  std::string source;      // absolute source file
  std::uint64_t size = 0;  // uncompressed size
  std::int64_t mtime_ns = 0;
  std::string compressed;  // one brotli stream
};

struct PackStats {
  std::size_t entries = 0;
  std::size_t compressed_now = 0;  // files compressed in this run (the others were reused)
  bool written = false;            // false when the blob on disk was already up to date
};

// Brotli quality chosen by file type: formats that are already compressed get a fast pass.
int QualityFor(const std::string& path);

// Lists the files of `folders` (missing folders are skipped) as entries without content.
std::vector<PackedEntry> ListEntries(const std::vector<std::filesystem::path>& folders);

// Serialises sorted entries into the blob format.
std::string EncodeBlob(const std::vector<PackedEntry>& entries);

// Full incremental pack into `out` (and `out` + ".manifest"). Throws std::runtime_error.
PackStats PackFolders(const std::vector<std::filesystem::path>& folders,
                      const std::filesystem::path& out, unsigned threads);

}  // namespace halovarde::pack
