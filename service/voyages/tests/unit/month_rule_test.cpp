// The list's month rule and the readings' number parser, as tables.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/clock.h"
#include "voyages/lock_hours.h"
#include "voyages/numbers.h"
#include "voyages/voyage_record.h"

namespace halovarde::voyages {
namespace {
namespace json = boost::json;

// Checks pure functions against tables: MonthKey picks a voyage's month from its JSON timestamps,
// ParseDecimal and ReadQuantity turn typed text into numbers, and LockHoursOnDay turns an opening
// pattern into the hours of one day. Each test builds its own inputs and shares no state with the
// others, so they may run in any order. The table loops use EXPECT and stream the input, so a
// failing row is named and the rows after it still run.
TEST(VoyageMonth, FirstPresentOfArrivalsThenDeparturesThenCreation) {
  struct Case {
    json::object voyage;
    std::string month;
  };
  // The first key that holds a time wins, whatever the later ones say: the actual arrival on 1
  // April gives 2026-04 although the planned one is on 31 March. A null counts as absent, so the
  // second row falls to the planned arrival, 2026-03.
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
  // Point and comma both serve as the decimal mark, so two separators, as in "1.2,3", are refused
  // rather than read as thousands. 1e999 is beyond the range of a double and gives no value
  // either.
  const std::vector<Case> cases = {
      {"1234,5", 1234.5}, {" 1234.5 ", 1234.5}, {"2,5", 2.5}, {"0", 0.0},   {"-1", -1.0},
      {"", std::nullopt}, {"  ", std::nullopt}, {"1,2,3", std::nullopt},   {"1.2,3", std::nullopt},
      {"12h", std::nullopt}, {"abc", std::nullopt}, {"1e999", std::nullopt}, {",", std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(ParseDecimal(k.text), k.value) << "'" << k.text << "'";
  json::value empty = "", text = "7,25", number = 3, object = json::object{};
  EXPECT_FALSE(ReadQuantity(nullptr).present);
  EXPECT_FALSE(ReadQuantity(&empty).present);
  EXPECT_EQ(ReadQuantity(&text).value, 7.25);
  EXPECT_EQ(ReadQuantity(&number).value, 3.0);
  // An object is present but has no value, which lets a caller tell an unreadable quantity from
  // one that was not sent.
  EXPECT_TRUE(ReadQuantity(&object).present);
  EXPECT_FALSE(ReadQuantity(&object).value);
}

TEST(LockHours, PatternOnTheDayOfPassage) {
  auto sunday = *ParseIso("2026-05-03T10:00:00Z"), monday = *ParseIso("2026-05-04T10:00:00Z");
  struct Case {
    std::string pattern;
    SystemTime when;
    std::string expected;  // serialised answer, "" for none
  };
  // open_from is the first window's start and open_to the last one's end: 06:00-12:00 and
  // 13:00-20:00 give 06:00 and 20:00, so the midday closure shows in windows alone.
  const std::vector<Case> cases = {
      {"24/7", sunday, R"({"is_24h":true,"closed":false,"open_from":null,"open_to":null,"windows":[]})"},
      {"Mo-Sa 07:00-18:00", monday,
       R"({"is_24h":false,"closed":false,"open_from":"07:00","open_to":"18:00","windows":[{"start":"07:00","end":"18:00","status":"navigation"}]})"},
      {"Mo-Sa 07:00-18:00", sunday, R"({"is_24h":false,"closed":true,"open_from":null,"open_to":null,"windows":[]})"},
      {"Mo-Fr 06:00-12:00; Mo-Fr 13:00-20:00", monday,
       R"({"is_24h":false,"closed":false,"open_from":"06:00","open_to":"20:00","windows":[{"start":"06:00","end":"12:00","status":"navigation"},{"start":"13:00","end":"20:00","status":"navigation"}]})"},
      {"Sa,Su 09:00-17:00", sunday,
       R"({"is_24h":false,"closed":false,"open_from":"09:00","open_to":"17:00","windows":[{"start":"09:00","end":"17:00","status":"navigation"}]})"},
      {"", monday, ""},
      {"sur demande", monday, ""},
  };
  for (const auto& k : cases) {
    auto got = LockHoursOnDay(k.pattern, k.when);
    // Comparing serialised text also fixes the order of the keys and the explicit nulls.
    EXPECT_EQ(got ? json::serialize(*got) : "", k.expected) << k.pattern;
  }
}

}  // namespace
}  // namespace halovarde::voyages
