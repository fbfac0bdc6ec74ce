// The list's month rule and the readings' number parser, as tables.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "voyages/numbers.h"
#include "voyages/voyage_record.h"

namespace halovarde::voyages {
namespace {
namespace json = boost::json;

TEST(VoyageMonth, FirstPresentOfArrivalsThenDeparturesThenCreation) {
  struct Case {
    json::object voyage;
    std::string month;
  };
  // Rows fall through the order one date at a time. In the first, the actual arrival in April wins
  // over the planned one in March. A null or an empty text counts as absent, so the next date is
  // tried. With no date at all the key is empty.
  const std::vector<Case> cases = {
      {{{"arrival_actual_at", "2026-04-01T01:00:00.000Z"}, {"arrival_planned_at", "2026-03-31T10:00:00.000Z"},
        {"departure_actual_at", "2026-03-30T10:00:00.000Z"}, {"created_at", "2026-01-02T00:00:00.000Z"}},
       "2026-04"},
      {{{"arrival_actual_at", nullptr}, {"arrival_planned_at", "2026-03-31T10:00:00.000Z"},
        {"departure_actual_at", "2026-02-27T10:00:00.000Z"}},
       "2026-03"},
      {{{"departure_actual_at", "2026-02-27T10:00:00.000Z"}, {"departure_planned_at", "2026-01-27T10:00:00.000Z"}},
       "2026-02"},
      {{{"departure_planned_at", "2026-01-27T10:00:00.000Z"}, {"created_at", "2025-12-01T00:00:00.000Z"}}, "2026-01"},
      {{{"created_at", "2025-12-01T00:00:00.000Z"}}, "2025-12"},
      {{{"arrival_planned_at", ""}, {"created_at", "2025-12-01T00:00:00.000Z"}}, "2025-12"},
      {{}, ""},
  };
  for (const auto& k : cases) EXPECT_EQ(MonthKey(k.voyage), k.month) << json::serialize(k.voyage);
}

TEST(ReadingNumbers, DecimalPointOrCommaAndNothingElse) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  // One separator is allowed, point or comma: "1.2,3" is refused rather than read as grouped
  // thousands. Outer spaces are dropped, but trailing letters refuse the whole text. "1e999" is
  // beyond the range of a double and gives nothing, not infinity.
  const std::vector<Case> cases = {
      {"1234,5", 1234.5}, {" 1234.5 ", 1234.5}, {"2,5", 2.5}, {"0", 0.0},   {"-1", -1.0},
      {"", std::nullopt}, {"  ", std::nullopt}, {"1,2,3", std::nullopt},   {"1.2,3", std::nullopt},
      {"12h", std::nullopt}, {"abc", std::nullopt}, {"1e999", std::nullopt}, {",", std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(ParseDecimal(k.text), k.value) << "'" << k.text << "'";
  json::value empty = "", text = "7,25", number = 3, object = json::object{};
  // A null pointer and an empty text both mean that no reading was given.
  EXPECT_FALSE(ReadQuantity(nullptr).present);
  EXPECT_FALSE(ReadQuantity(&empty).present);
  EXPECT_EQ(ReadQuantity(&text).value, 7.25);
  EXPECT_EQ(ReadQuantity(&number).value, 3.0);
  // Present without a value is the third outcome: something was sent but it is no number, so a
  // caller can report it instead of taking it for a missing reading.
  EXPECT_TRUE(ReadQuantity(&object).present);
  EXPECT_FALSE(ReadQuantity(&object).value);
}

}  // namespace
}  // namespace halovarde::voyages
