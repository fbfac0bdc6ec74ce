// The generator's pieces: tile ids, clipping to a tile and the archive's fixed layout.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "archive.h"
#include "country_archive.h"
#include "vector_tile.h"

namespace halovarde::ienc {
namespace {

// Goes from the highest byte down, so each shift makes room for the next lower one. The cast keeps
// bytes above 0x7f from being sign-extended into the result.
std::uint64_t Le(const std::string& s, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Inflates in a single call into a fixed 1 MiB buffer, so longer content fails the Z_STREAM_END
// check. Adding 16 to the window bits makes zlib expect a gzip wrapper.
std::string Gunzip(const std::string& data) {
  z_stream zs{};
  inflateInit2(&zs, 15 + 16);
  std::string out(1 << 20, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

TEST(TileId, FollowsTheHilbertCurveZoomAfterZoom) {
  struct Case {
    int z;
    std::uint32_t x, y;
    std::uint64_t id;
  };
  // Ids count the tiles of the lower zooms first: zoom 6 starts at (4^6 - 1) / 3 = 1365 and zoom
  // 12 at (4^12 - 1) / 3 = 5592405. In zoom 2, which starts at 5, tile 3/0 ends the curve: 5 + 15
  // = 20.
  const Case cases[] = {{0, 0, 0, 0},       {1, 0, 0, 1},       {1, 0, 1, 2},
                        {1, 1, 1, 3},       {1, 1, 0, 4},       {2, 0, 0, 5},
                        {2, 3, 0, 20},      {6, 0, 0, 1365},    {12, 0, 0, 5592405},
                        {12, 3423, 1763, 19078479}, {6, 32, 22, 4843}, {12, 2074, 1409, 19841346}};
  for (const auto& c : cases) EXPECT_EQ(TileId(c.z, c.x, c.y), c.id) << c.z << "/" << c.x << "/" << c.y;
}

// The ring is open, its first corner not repeated. It runs counter-clockwise on the map, which is
// a negative area in tile coordinates, so ClipToTile has to turn it round.
ChartFeature Square(double west, double south, double east, double north) {
  return {Shape::kPolygon, {{{west, south}, {east, south}, {east, north}, {west, north}}}, {.cls = "DEPARE"}};
}

// Shoelace sum over the ring, closing edge included. Tile y grows downwards, so a positive result
// means clockwise on screen.
double TwiceArea(const std::vector<TilePoint>& ring) {
  double a = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const auto& p = ring[i];
    const auto& q = ring[(i + 1) % ring.size()];
    a += static_cast<double>(p[0]) * q[1] - static_cast<double>(q[0]) * p[1];
  }
  return a;
}

TEST(ClipToTile, KeepsWhatFallsInTheTileWithItsBufferAndWindsOuterRingsClockwise) {
  // Zoom 12 tile 2074/1409 holds central Paris.
  const auto origin = WorldUnits({2.3413, 48.8578}, 12);
  const std::uint32_t x = static_cast<std::uint32_t>(origin[0] / kExtent), y = static_cast<std::uint32_t>(origin[1] / kExtent);
  ASSERT_EQ(x, 2074u);
  ASSERT_EQ(y, 1409u);

  // A square much larger than the tile is cut to the tile grown by the buffer, either winding.
  for (bool reversed : {false, true}) {
    // It reaches past the grown tile on all four sides, so the result can only have corners where
    // two grown edges meet.
    ChartFeature big = Square(2.0, 48.5, 2.7, 49.2);
    if (reversed) std::reverse(big.parts[0].begin(), big.parts[0].end());
    auto clipped = ClipToTile(big, 12, x, y);
    ASSERT_TRUE(clipped);
    ASSERT_EQ(clipped->parts.size(), 1u);
    for (const auto& p : clipped->parts[0]) {
      EXPECT_TRUE(p[0] == -kBuffer || p[0] == kExtent + kBuffer) << p[0];
      EXPECT_TRUE(p[1] == -kBuffer || p[1] == kExtent + kBuffer) << p[1];
    }
    EXPECT_GT(TwiceArea(clipped->parts[0]), 0);
  }
  // Far away: nothing; a point in the neighbouring tile: nothing.
  EXPECT_FALSE(ClipToTile(Square(5.0, 45.0, 5.1, 45.1), 12, x, y));
  // Longitude 2.42 falls at 182.42 / 360 * 4096 = 2075.5, in the next column. Points get no
  // buffer, unlike lines and polygons.
  EXPECT_FALSE(ClipToTile({Shape::kPoint, {{{2.42, 48.8578}}}, {}}, 12, x, y));
  // A line through the tile is cut at the grown edges into one part.
  auto line = ClipToTile({Shape::kLine, {{{2.0, 48.86}, {2.7, 48.86}}}, {.cls = "DEPCNT"}}, 12, x, y);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->parts.size(), 1u);
  // The line runs west to east and clipping keeps that direction, so the left edge comes first.
  EXPECT_EQ(line->parts[0].front()[0], -kBuffer);
  EXPECT_EQ(line->parts[0].back()[0], kExtent + kBuffer);
  // A polygon too small for the grid at zoom 6 disappears instead of leaving a degenerate ring.
  const auto z6 = WorldUnits({2.3413, 48.8578}, 6);
  // The square is 0.0001 degrees wide while a zoom 6 tile spans 5.625, so rounding to the grid
  // leaves no area.
  EXPECT_FALSE(ClipToTile(Square(2.3413, 48.8578, 2.3414, 48.8579), 6, static_cast<std::uint32_t>(z6[0] / kExtent),
                          static_cast<std::uint32_t>(z6[1] / kExtent)));
}

TEST(CountryArchive, HeaderDirectoryAndMetadataFollowTheLayout) {
  // The point lies inside the square, so the expected bounds are the square's alone.
  const std::vector<ChartFeature> features = {Square(2.30, 48.84, 2.36, 48.87),
                                              {Shape::kPoint, {{{2.3413, 48.8578}}}, {.cls = "PYLONS", .name = "Pont Neuf"}}};
  const auto archive = BuildCountryArchive("FR", features);
  const std::string& a = archive.bytes;
  EXPECT_FALSE(archive.extent_only);
  EXPECT_EQ(a.substr(0, 7), "PMTiles");
  EXPECT_EQ(a[7], 3);
  const auto root_len = Le(a, 16, 8), meta_off = Le(a, 24, 8), meta_len = Le(a, 32, 8);
  // The root directory follows the 127-byte header, the metadata follows the root, there are no
  // leaf directories, and the tile data runs from there to the end of the file.
  EXPECT_EQ(Le(a, 8, 8), 127u);
  EXPECT_EQ(meta_off, 127 + root_len);
  EXPECT_EQ(Le(a, 48, 8), 0u);
  EXPECT_EQ(Le(a, 56, 8), meta_off + meta_len);
  EXPECT_EQ(Le(a, 56, 8) + Le(a, 64, 8), a.size());
  // Addressed tiles, directory entries and distinct contents: equal here, as no two entries are
  // merged.
  EXPECT_EQ(Le(a, 72, 8), archive.tiles);
  EXPECT_EQ(Le(a, 80, 8), archive.tiles);
  EXPECT_EQ(Le(a, 88, 8), archive.tiles);
  // Clustered, gzip for directories and metadata, gzip for tiles, vector tile type, then zooms 6
  // and 12.
  EXPECT_EQ(std::string(a.data() + 96, 6), std::string("\x01\x02\x02\x01\x06\x0c", 6));
  // West, north and centre longitude in ten-millionths of a degree; the centre is (2.30 + 2.36) /
  // 2 = 2.33.
  EXPECT_EQ(static_cast<std::int32_t>(Le(a, 102, 4)), 23000000);
  EXPECT_EQ(static_cast<std::int32_t>(Le(a, 114, 4)), 488700000);
  EXPECT_EQ(static_cast<std::int32_t>(Le(a, 119, 4)), 23300000);
  // Seven zooms, each with at least the tile holding the square.
  EXPECT_GE(archive.tiles, 7u);
  const std::string meta = Gunzip(a.substr(meta_off, meta_len));
  EXPECT_NE(meta.find(R"("bounds":"2.3,48.84,2.36,48.87")"), std::string::npos) << meta;
  EXPECT_NE(meta.find(R"("center":"2.33,48.855,6")"), std::string::npos) << meta;
  EXPECT_EQ(archive.objects.at("DEPARE"), 1);
  EXPECT_EQ(archive.objects.at("PYLONS"), 1);
  // The same features give the same bytes.
  EXPECT_EQ(BuildCountryArchive("FR", features).bytes, a);
}

TEST(CountryArchive, ACountryWithoutDataHasItsExtentAndOneEmptyTile) {
  const auto archive = BuildCountryArchive("HU", {});
  EXPECT_TRUE(archive.extent_only);
  EXPECT_EQ(archive.tiles, 1u);
  const std::string& a = archive.bytes;
  // West below east and south below north show that the inside-out starting box was replaced by
  // the national extent.
  EXPECT_LT(static_cast<std::int32_t>(Le(a, 102, 4)), static_cast<std::int32_t>(Le(a, 110, 4)));
  EXPECT_LT(static_cast<std::int32_t>(Le(a, 106, 4)), static_cast<std::int32_t>(Le(a, 114, 4)));
  EXPECT_THROW(BuildCountryArchive("XX", {}), std::invalid_argument);
}

}  // namespace
}  // namespace halovarde::ienc
