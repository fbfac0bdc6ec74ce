// Writing a tile archive in the PMTiles version 3 layout the chart clients read: the 127-byte
// header, one gzip root directory holding every tile, the gzip metadata JSON, no leaf
// directories, then the tiles in ascending tile id. Everything here is deterministic: the same
// tiles give the same bytes.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace halovarde::ienc {

// The Hilbert tile id of z/x/y (XYZ scheme, y counted from the north): the tiles of all lower
// zooms, then the position of (x, y) along the Hilbert curve of zoom z. Needs z <= 26.
std::uint64_t TileId(int z, std::uint32_t x, std::uint32_t y);

// gzip of `data` with a zero modification time, so equal input gives equal bytes.
std::string Gzip(std::string_view data);

// Unsigned LEB128, as the directory is written.
void AppendVarint(std::string& out, std::uint64_t v);

// Positions in degrees × 10^7, as the header stores them.
struct E7Box {
  std::int32_t min_lon = 0, min_lat = 0, max_lon = 0, max_lat = 0;
};
struct E7Point {
  std::int32_t lon = 0, lat = 0;
};

struct ArchiveLayout {
  E7Box bounds;
  E7Point centre;
  int min_zoom = 6, max_zoom = 12, centre_zoom = 6;
};

// The whole archive. `tiles` maps a tile id to its stored (already gzip-compressed) bytes;
// it must not be empty. Throws std::runtime_error when the root directory would not fit in
// the first 16 384 bytes readers fetch at once.
std::string WriteArchive(const std::map<std::uint64_t, std::string>& tiles, const ArchiveLayout& layout);

// The metadata JSON of an archive (before compression): name, format, type, scheme, version,
// zoom range, centre and bounds as texts, and the one vector layer "merged" with its fields.
std::string MetadataJson(const ArchiveLayout& layout);

}  // namespace halovarde::ienc
