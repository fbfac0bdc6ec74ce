/*
 * Checks that ParseIso reads ISO dates and times, a bare date being midnight UTC, that FormatIso
 * writes them back in UTC with milliseconds, and that malformed or impossible input gives nothing.
 */
#include "core/clock.h"

#include <gtest/gtest.h>

namespace halovarde {
namespace {

TEST(Clock, ParsesAndNormalisesIsoTimes) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  // Offsets are subtracted: 10:30 at +02:00 is 08:30Z. Extra fraction digits are cut, not rounded.
  const std::vector<Case> cases = {
      {"2026-05-01T08:30:00.000Z", "2026-05-01T08:30:00.000Z"},
      {"2026-05-01T10:30:00+02:00", "2026-05-01T08:30:00.000Z"},
      {"2026-05-01T00:15-01:00", "2026-05-01T01:15:00.000Z"},
      {"2026-05-01T08:30:00.5Z", "2026-05-01T08:30:00.500Z"},
      {"2026-05-01T08:30:00.123456Z", "2026-05-01T08:30:00.123Z"},
      {"2026-05-01", "2026-05-01T00:00:00.000Z"},
      {"2024-02-29T12:00:00Z", "2024-02-29T12:00:00.000Z"},
      {"2026-02-30", std::nullopt},
      {"2026-05-01T08:30:00", std::nullopt},  // no zone
      {"2026-05-01T25:00Z", std::nullopt},
      {"01/05/2026", std::nullopt},
      {"2026-05-01T08:30:00ZZ", std::nullopt},
  };
  for (const auto& c : cases) {
    auto t = ParseIso(c.in);
    if (!c.out) {
      EXPECT_FALSE(t) << c.in;
    } else {
      // Stops here on an empty result, which the next line would dereference.
      ASSERT_TRUE(t) << c.in;
      EXPECT_EQ(FormatIso(*t), *c.out) << c.in;
    }
  }
}

}  // namespace
}  // namespace halovarde
