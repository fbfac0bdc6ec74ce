// Which part of a file a Range header asks for, and when If-Range lets it.
#include <gtest/gtest.h>

#include "core/http/byte_ranges.h"

namespace halovarde::http {
namespace {

using Kind = ByteRangeAnswer::Kind;

TEST(ByteRanges, OneRangeAgainstAThousandByteFile) {
  const std::string tag = "\"3e8-1\"";
  struct Case {
    const char* range;
    const char* if_range;
    Kind kind;
    std::uint64_t offset, length;
  };
  const Case cases[] = {
      {"", "", Kind::kWhole, 0, 0},
      {"bytes=0-126", "", Kind::kPartial, 0, 127},
      {"bytes=990-", "", Kind::kPartial, 990, 10},
      {"bytes=-100", "", Kind::kPartial, 900, 100},
      {"bytes=-5000", "", Kind::kPartial, 0, 1000},      // a suffix longer than the file: all of it
      {"bytes=500-99999", "", Kind::kPartial, 500, 500},  // the end clamped to the last byte
      {" bytes = 10 - 19 ", "", Kind::kWhole, 0, 0},      // not "bytes=": not a byte range
      {"bytes= 10 - 19 ", "", Kind::kPartial, 10, 10},
      {"bytes=1000-", "", Kind::kUnsatisfiable, 0, 0},
      {"bytes=1000-2000", "", Kind::kUnsatisfiable, 0, 0},
      {"bytes=-0", "", Kind::kUnsatisfiable, 0, 0},
      {"bytes=20-10", "", Kind::kWhole, 0, 0},  // malformed: ignored
      {"bytes=a-b", "", Kind::kWhole, 0, 0},
      {"bytes=-", "", Kind::kWhole, 0, 0},
      {"bytes=0-1,5-6", "", Kind::kWhole, 0, 0},  // several ranges: the whole file
      {"items=0-1", "", Kind::kWhole, 0, 0},
      {"bytes=0-9", "\"3e8-1\"", Kind::kPartial, 0, 10},
      {"bytes=0-9", "\"3e8-0\"", Kind::kWhole, 0, 0},    // another version: the whole file
      {"bytes=0-9", "W/\"3e8-1\"", Kind::kWhole, 0, 0},  // a weak tag never matches
      {"bytes=0-9", "Sat, 19 Dec 2026 10:00:00 GMT", Kind::kWhole, 0, 0},
      {"bytes=5000-", "\"3e8-0\"", Kind::kWhole, 0, 0},  // the If-Range decides before the range
  };
  for (const auto& c : cases) {
    const auto a = DecideByteRange(c.range, c.if_range, 1000, tag, "");
    EXPECT_EQ(a.kind, c.kind) << c.range << " / " << c.if_range;
    if (c.kind == Kind::kPartial) {
      EXPECT_EQ(a.offset, c.offset) << c.range;
      EXPECT_EQ(a.length, c.length) << c.range;
    }
  }
  EXPECT_EQ(DecideByteRange("bytes=0-", "", 0, tag, "").kind, Kind::kUnsatisfiable);
  EXPECT_EQ(DecideByteRange("bytes=0-9", "Sat, 19 Dec 2026 10:00:00 GMT", 1000, tag, "Sat, 19 Dec 2026 10:00:00 GMT").kind,
            Kind::kPartial);
}

TEST(ByteRanges, ContentRangeNamesThePartOrTheSize) {
  EXPECT_EQ(ContentRange({Kind::kPartial, 0, 127}, 1000), "bytes 0-126/1000");
  const std::uint64_t five_gib = 5ull << 30;
  EXPECT_EQ(ContentRange(DecideByteRange("bytes=4831838208-", "", five_gib, "", ""), five_gib),
            "bytes 4831838208-5368709119/5368709120");
  EXPECT_EQ(ContentRange({Kind::kUnsatisfiable}, 1000), "bytes */1000");
}

}  // namespace
}  // namespace halovarde::http
