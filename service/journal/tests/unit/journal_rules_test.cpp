// The journal's pure rules: exact decimals, the journal's order, the dangerous boxes, which
// planned locks the lock events pass, and the speeds of the recorded track.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>

#include "journal/event_rules.h"
#include "journal/progress.h"

namespace halovarde::journal {
namespace {
namespace json = boost::json;

// Strings and JSON numbers go through the same rules: a comma becomes a point, outer blanks and
// useless zeros go, so " 12,3450 " gives "12.345" and "000.5" gives "0.5". Six decimals pass and
// seven are refused, as are signs, exponents, a bare trailing point, a ten-digit whole part,
// booleans and null. The number 0.1 must come out as "0.1", not as its binary expansion.
TEST(ExactDecimal, KeepsTheDigitsAsTyped) {
  struct Case {
    json::value in;
    std::optional<std::string> out;
  };
  const std::vector<Case> cases = {
      {"12.345", "12.345"}, {12.345, "12.345"}, {"12,345", "12.345"}, {" 12,3450 ", "12.345"}, {7, "7"},
      {0.1, "0.1"},         {"000.5", "0.5"},   {"0", "0"},           {"1.000001", "1.000001"},
      {"-1", std::nullopt}, {-2.5, std::nullopt}, {"1e3", std::nullopt}, {"12.", std::nullopt},
      {"1.2.3", std::nullopt}, {"", std::nullopt}, {"1.0000001", std::nullopt}, {"1000000000", std::nullopt},
      {true, std::nullopt}, {nullptr, std::nullopt}};
  for (const auto& k : cases) EXPECT_EQ(ExactDecimal(k.in), k.out) << json::serialize(k.in);
}

// The keys start shuffled. At 08:00 voyage_start leads although its creation number is 3, then
// lock_out (1) comes before lock_in (2). At 09:00 voyage_end follows the note.
TEST(JournalOrder, TimeThenStartFirstAndEndLastThenCreation) {
  std::vector<OrderKey> keys = {
      {"2026-12-18T09:00:00.000Z", "voyage_end", "c", 5},   {"2026-12-18T09:00:00.000Z", "note", "a", 4},
      {"2026-12-18T08:00:00.000Z", "lock_in", "a", 2},      {"2026-12-18T08:00:00.000Z", "voyage_start", "b", 3},
      {"2026-12-18T08:00:00.000Z", "lock_out", "a", 1},     {"2026-12-18T07:00:00.000Z", "note", "z", 6}};
  std::stable_sort(keys.begin(), keys.end(), JournalBefore);
  std::vector<std::string> types;
  for (const auto& k : keys) types.push_back(k.type);
  EXPECT_EQ(types, (std::vector<std::string>{"note", "voyage_start", "lock_out", "lock_in", "note", "voyage_end"}));
}

TEST(EventTypes, OwnCallsAndChoices) {
  for (const char* t : {"voyage_start", "voyage_end", "crew_change", "barge_couple", "barge_decouple"}) {
    EXPECT_TRUE(IsEventType(t)) << t;
    EXPECT_TRUE(HasOwnCall(t)) << t;
  }
  for (const char* t : {"lock_in", "mooring", "note", "incident_end", "pilot_out"}) EXPECT_FALSE(HasOwnCall(t)) << t;
  EXPECT_FALSE(IsEventType("lock"));
  EXPECT_TRUE(IsIncidentParty("freight_forwarder"));
  EXPECT_FALSE(IsIncidentParty("VNF"));
  EXPECT_TRUE(IsMooringReason("panne_ouvrage"));
  EXPECT_FALSE(IsMooringReason(""));
  // An empty string means no refusal. Equal counts or two absent ones agree; one absent count
  // beside a 1 does not.
  EXPECT_EQ(DangerousBoxesRefusal(3, 3), "");
  EXPECT_EQ(DangerousBoxesRefusal(std::nullopt, std::nullopt), "");
  EXPECT_NE(DangerousBoxesRefusal(2, 3), "");
  EXPECT_NE(DangerousBoxesRefusal(std::nullopt, 1), "");
}

TEST(PassedAt, ByReferenceIdElseByNameEachPassageOnce) {
  const std::vector<PlannedLockKey> planned = {
      {"ref-andresy", "Andrésy"}, {"", "Écluse de Méricourt"}, {"ref-notre-dame", "Notre-Dame-de-la-Garenne"},
      {"ref-andresy", "Andrésy"}};
  const std::vector<LockEventKey> events = {
      {"lock_in", "ref-andresy", "Andrésy", "", "t1"},
      {"lock_out", "ref-andresy", "Andrésy", "", "t2"},           // the exit passes nothing more
      {"lock_passage", "", "", "ecluse de mericourt — sas nord", "t3"},  // outside the reference: by name
      {"lock_in", "ref-other", "Notre-Dame-de-la-Garenne", "", "t4"},   // another reference lock of that name
      {"lock_in", "ref-andresy", "Andrésy", "", "t5"}};           // the second planned passage
  // The result has one slot for each planned lock, in plan order, empty where no event passed it.
  auto passed = PassedAt(planned, events);
  ASSERT_EQ(passed.size(), 4u);
  EXPECT_EQ(passed[0], "t1");
  // The planned lock has no reference id, so the name decides, despite the missing accents and the
  // added "sas nord".
  EXPECT_EQ(passed[1], "t3");
  // Equal names do not match when both sides carry different reference ids.
  EXPECT_EQ(passed[2], std::nullopt);
  // Had the exit at t2 counted, this slot would hold t2.
  EXPECT_EQ(passed[3], "t5");
}

TEST(TrackSpeeds, AverageUnderWayOnlyAndTheFastestLeg) {
  // Each pair is kilometres and hours. All distance counts, 10 + 0.1 + 24 = 34.1, but the 0.1 km
  // leg over 2 hours is too slow to be under way, so the average is 34 km over 3 hours. The
  // fastest leg is 24 / 2 = 12, and the empty leg must not cause a division by zero.
  auto s = TrackSpeeds({{10, 1}, {0.1, 2}, {24, 2}, {0, 0}});
  EXPECT_DOUBLE_EQ(s.navigated_km, 34.1);
  ASSERT_TRUE(s.avg_kmh && s.max_kmh);
  EXPECT_DOUBLE_EQ(*s.avg_kmh, 34.0 / 3);
  EXPECT_DOUBLE_EQ(*s.max_kmh, 12);
  auto still = TrackSpeeds({{0.2, 1}});
  EXPECT_FALSE(still.avg_kmh);
  EXPECT_FALSE(still.max_kmh);
}

}  // namespace
}  // namespace halovarde::journal
