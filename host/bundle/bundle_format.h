// Binary layout of the asset bundle blob, shared by tools/pack-assets (writer) and the host
// (reader). All integers are little-endian.
//
//   magic     8 bytes  "HVBUNDL1"
//   count     u32      number of entries, sorted by path (byte order)
//   entries   count x { u32 path_len, u64 offset, u64 compressed_len, u64 size, path bytes }
//   data      the brotli streams; offset is relative to the start of this section
#pragma once

#include <cstdint>
#include <string_view>

namespace halovarde::bundle {

inline constexpr std::string_view kMagic = "HVBUNDL1";
inline constexpr std::size_t kEntryFixedSize = 4 + 8 + 8 + 8;

}  // namespace halovarde::bundle
