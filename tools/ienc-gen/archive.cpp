/*
 * Packs finished tiles into one archive string, built wholly in memory. WriteArchive walks the
 * tile map to give each tile its offset, gzips the directory and the metadata, and only then fills
 * in the header, because its offsets depend on both compressed sizes. The tile bytes follow in the
 * same map order the offsets were counted in. The functions share no state, and failures they
 * detect surface as std::runtime_error.
 */
#include "archive.h"

#include <zlib.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace halovarde::ienc {
namespace {

constexpr std::size_t kHeaderSize = 127;
constexpr std::size_t kFirstFetch = 16384;

// Overwrites bytes in place, lowest first, so `out` must already hold at + width bytes. The value
// 127 with width 8 becomes 7f and seven zero bytes.
void PutLe(std::string& out, std::size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

std::string Degrees(std::int32_t e7) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, e7 / 1e7);
  return std::string(buf, end);
}

struct Entry {
  std::uint64_t id, offset;
  std::uint32_t length;
};

// Writes column by column, not entry by entry. Entries must ascend by id, since the steps between
// ids are unsigned: ids 5, 6, 9 are written as 5, 1, 3.
std::string SerialiseDirectory(const std::vector<Entry>& entries) {
  std::string out;
  AppendVarint(out, entries.size());
  std::uint64_t last = 0;
  for (const auto& e : entries) AppendVarint(out, e.id - last), last = e.id;
  for (std::size_t i = 0; i < entries.size(); ++i) AppendVarint(out, 1);  // run lengths
  for (const auto& e : entries) AppendVarint(out, e.length);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Zero means the tile starts where the previous one ends, so a real offset is stored plus one.
    // Tiles of 100 and 50 bytes at offsets 0 and 100 give 1, then 0.
    const bool follows = i > 0 && entries[i].offset == entries[i - 1].offset + entries[i - 1].length;
    AppendVarint(out, follows ? 0 : entries[i].offset + 1);
  }
  return out;
}

}  // namespace

std::uint64_t TileId(int z, std::uint32_t x, std::uint32_t y) {
  // The tiles below zoom z number (4^z - 1) / 3; for z = 2 that is 5, one tile plus four.
  std::uint64_t base = ((std::uint64_t{1} << (2 * z)) - 1) / 3;
  std::uint64_t d = 0;
  for (std::uint64_t s = z > 0 ? std::uint64_t{1} << (z - 1) : 0; s > 0; s >>= 1) {
    const std::uint64_t rx = (x & s) > 0, ry = (y & s) > 0;
    // Quadrants (rx, ry) are numbered along the curve: (0,0) is 0, (0,1) is 1, (1,1) is 2 and
    // (1,0) is 3, each worth s * s tiles.
    d += s * s * ((3 * rx) ^ ry);
    // The curve is turned in the two quadrants with ry = 0, so the remaining low bits are mirrored
    // or swapped to match before the next step. Tile 2/3/0 adds 12, turns to (1,0), adds 3 and
    // ends as id 20.
    if (ry == 0) {
      if (rx == 1) {
        x = static_cast<std::uint32_t>(s - 1 - (x & (s - 1)));
        y = static_cast<std::uint32_t>(s - 1 - (y & (s - 1)));
      }
      std::swap(x, y);
    }
  }
  return base + d;
}

void AppendVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

std::string Gzip(std::string_view data) {
  z_stream zs{};
  if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: deflateInit2 failed");
  gz_header header{};  // modification time 0, no name, no comment
  header.os = 255;     // unknown: the bytes do not depend on the building system
  // zlib keeps the pointer, so `header` has to live until deflate has written it, and the call
  // must come between deflateInit2 and deflate.
  deflateSetHeader(&zs, &header);
  std::string out(deflateBound(&zs, data.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  // Frees zlib's state before the check, so the throw does not leak it; total_out sits in `zs`
  // itself and stays readable.
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip: deflate did not finish");
  out.resize(zs.total_out);
  return out;
}

std::string MetadataJson(const ArchiveLayout& layout) {
  const auto& b = layout.bounds;
  const std::string centre = Degrees(layout.centre.lon) + "," + Degrees(layout.centre.lat) + "," + std::to_string(layout.centre_zoom);
  const std::string bounds = Degrees(b.min_lon) + "," + Degrees(b.min_lat) + "," + Degrees(b.max_lon) + "," + Degrees(b.max_lat);
  return R"({"name":"pmt","format":"pbf","type":"overlay","scheme":"xyz","version":"2","minzoom":")" +
         std::to_string(layout.min_zoom) + R"(","maxzoom":")" + std::to_string(layout.max_zoom) + R"(","center":")" +
         centre + R"(","bounds":")" + bounds +
         R"(","vector_layers":[{"id":"merged","fields":{"_l":"String","drval1":"Number","drval2":"Number",)"
         R"("name":"String","buoycol":"String","src":"String"},"minzoom":)" +
         std::to_string(layout.min_zoom) + R"(,"maxzoom":)" + std::to_string(layout.max_zoom) + "}]}";
}

std::string WriteArchive(const std::map<std::uint64_t, std::string>& tiles, const ArchiveLayout& layout) {
  if (tiles.empty()) throw std::runtime_error("an archive needs at least one tile");
  std::vector<Entry> entries;
  std::uint64_t tile_bytes = 0;
  for (const auto& [id, bytes] : tiles) {
    entries.push_back({id, tile_bytes, static_cast<std::uint32_t>(bytes.size())});
    tile_bytes += bytes.size();
  }
  const std::string root = Gzip(SerialiseDirectory(entries));
  if (kHeaderSize + root.size() >= kFirstFetch)
    throw std::runtime_error("root directory of " + std::to_string(tiles.size()) + " tiles exceeds " +
                             std::to_string(kFirstFetch - kHeaderSize) + " bytes");
  const std::string metadata = Gzip(MetadataJson(layout));

  const std::uint64_t metadata_offset = kHeaderSize + root.size();
  const std::uint64_t data_offset = metadata_offset + metadata.size();
  std::string out(kHeaderSize, '\0');
  out.replace(0, 7, "PMTiles");
  out[7] = 3;
  PutLe(out, 8, kHeaderSize, 8);
  PutLe(out, 16, root.size(), 8);
  PutLe(out, 24, metadata_offset, 8);
  PutLe(out, 32, metadata.size(), 8);
  PutLe(out, 40, data_offset, 8);  // leaf directories: none
  PutLe(out, 48, 0, 8);
  PutLe(out, 56, data_offset, 8);
  PutLe(out, 64, tile_bytes, 8);
  // Addressed tiles, directory entries and stored contents are the same number here, as each run
  // is 1 and equal tiles are not shared.
  for (int at : {72, 80, 88}) PutLe(out, at, tiles.size(), 8);
  out[96] = 1;  // clustered
  out[97] = 2;  // internal compression: gzip
  out[98] = 2;  // tile compression: gzip
  out[99] = 1;  // vector tiles
  out[100] = static_cast<char>(layout.min_zoom);
  out[101] = static_cast<char>(layout.max_zoom);
  // Negative coordinates go out as two's complement: one degree west, -10000000, becomes 80 69 67
  // ff.
  const auto u32 = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  PutLe(out, 102, u32(layout.bounds.min_lon), 4);
  PutLe(out, 106, u32(layout.bounds.min_lat), 4);
  PutLe(out, 110, u32(layout.bounds.max_lon), 4);
  PutLe(out, 114, u32(layout.bounds.max_lat), 4);
  out[118] = static_cast<char>(layout.centre_zoom);
  PutLe(out, 119, u32(layout.centre.lon), 4);
  PutLe(out, 123, u32(layout.centre.lat), 4);
  out += root;
  out += metadata;
  out.reserve(out.size() + tile_bytes);
  for (const auto& [id, bytes] : tiles) out += bytes;
  return out;
}

}  // namespace halovarde::ienc
