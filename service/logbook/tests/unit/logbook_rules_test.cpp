/*
 * Checks the logbook's date and minute arithmetic with fixed inputs and worked results. The tests
 * follow the path of the data: a Paris calendar day becomes a window of two instants, timed events
 * become spans of navigation and cargo, and spans cut to a window become ranges in minutes from 0
 * to 1440. Ranges are then merged, complemented and subtracted, and in that form they reach the
 * checks on written work periods and on rest. Instants are written in UTC while days and minutes
 * are Paris time, so the expected values differ by one hour in winter and two in summer.
 */
#include <gtest/gtest.h>

#include "core/clock.h"
#include "logbook/activity.h"
#include "logbook/day_rules.h"
#include "logbook/paris_time.h"

namespace halovarde::logbook {
namespace {

SystemTime T(const char* iso) { return ParseIso(iso).value(); }

// A Paris day begins at 23:00Z in winter and at 22:00Z in summer. On a day of clock change the
// start follows the old offset and the end the new one: 2026-03-29 runs from 23:00Z on the 28th to
// 22:00Z on the 29th, which is 23 hours.
TEST(ParisTime, DaysBeginAtLocalMidnightAcrossTheClockChanges) {
  struct Case {
    const char* date;
    const char* start;
    int hours;
  };
  const std::vector<Case> cases = {
      {"2026-01-15", "2026-01-14T23:00:00.000Z", 24},
      {"2026-07-01", "2026-06-30T22:00:00.000Z", 24},
      {"2026-03-29", "2026-03-28T23:00:00.000Z", 23},  // summer time begins
      {"2026-10-25", "2026-10-24T22:00:00.000Z", 25},  // summer time ends
      {"2026-10-26", "2026-10-25T23:00:00.000Z", 24},
  };
  for (const auto& c : cases) {
    auto w = WindowOf(c.date);
    EXPECT_EQ(FormatIso(w.start), c.start) << c.date;
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::hours>(w.end - w.start).count(), c.hours) << c.date;
    EXPECT_EQ(ParisDate(w.start), c.date);
    // The end of a window is exclusive: the last millisecond before it still has the window's
    // date.
    EXPECT_EQ(ParisDate(w.end - std::chrono::milliseconds(1)), c.date);
  }
  // 23:30Z in winter is 00:30 in Paris, so the date moves on and here takes the year with it.
  EXPECT_EQ(ParisDate(T("2026-12-31T23:30:00Z")), "2027-01-01");
  EXPECT_EQ(NextDate("2028-02-28"), "2028-02-29");
  EXPECT_EQ(PreviousDate("2027-01-01"), "2026-12-31");
  // Both days that the calendar lacks and texts not written as four, two and two digits are
  // refused, the empty text included.
  for (const char* bad : {"2026-02-30", "2026-13-01", "26-01-01", "2026-01-1x", ""}) EXPECT_FALSE(ReadDate(bad)) << bad;
}

TEST(MinuteRanges, MergeComplementOverlapAndSubtract) {
  // The input need not be sorted, and ranges that only touch are joined: {0, 300} and {300, 420}
  // give {0, 420}. The empty {600, 600} adds nothing, and {500, 700} with {650, 800} gives {500,
  // 800}.
  EXPECT_EQ(Merge({{300, 420}, {0, 300}, {600, 600}, {500, 700}, {650, 800}}),
            (std::vector<Range>{{0, 420}, {500, 800}}));
  // Rest 00:00–06:00 and 22:00–24:00 leave one period of work, 06:00–22:00.
  EXPECT_EQ(Complement({{0, 360}, {1320, 1440}}), (std::vector<Range>{{360, 1320}}));
  // The work is 1320 - 360 = 960 minutes, so 480 remain: the 360 and 120 minutes of rest given.
  EXPECT_EQ(1440 - TotalMinutes(Complement({{0, 360}, {1320, 1440}})), 480);
  // Overlapping rest 00:00–05:00 and 03:00–07:00: work starts at 07:00.
  EXPECT_EQ(Complement({{0, 300}, {180, 420}}), (std::vector<Range>{{420, 1440}}));
  // Without any range the complement is the whole day, not an empty list.
  EXPECT_EQ(Complement({}), (std::vector<Range>{{0, 1440}}));
  // {600, 900} shares 600–720 with the first period and 780–900 with the second; the gap between
  // them is not counted.
  EXPECT_EQ(OverlapMinutes({{360, 720}, {780, 1080}}, {{600, 900}}), 120 + 120);
  // A cut from the middle leaves two ranges: the break 12:00–12:45 splits 07:00–18:00.
  EXPECT_EQ(Subtract({{420, 1080}}, {{720, 765}}), (std::vector<Range>{{420, 720}, {765, 1080}}));
}

TEST(MinuteRanges, WrittenWorkPeriodsAreChecked) {
  struct Case {
    std::vector<Range> periods;
    bool refused;
  };
  // An end of 1440 is midnight at the close of the day and is accepted; 1441 is not. A day with no
  // period at all is accepted too.
  const std::vector<Case> cases = {
      {{}, false},
      {{{360, 720}, {780, 1440}}, false},
      {{{0, 1440}}, false},
      {{{720, 720}}, true},                       // ends at its start
      {{{800, 700}}, true},                       // ends before
      {{{-1, 60}}, true},                         // before midnight
      {{{60, 1441}}, true},                       // past the day
      {{{360, 720}, {700, 800}}, true},           // overlap
      {{{700, 800}, {360, 720}}, true},           // overlap, written in another order
      {std::vector<Range>(9, Range{0, 1}), true},  // more than 8
  };
  // The refusal is a text, and an empty one means that the periods are accepted.
  for (const auto& c : cases) EXPECT_EQ(!WorkPeriodsRefusal(c.periods).empty(), c.refused) << c.periods.size();
  EXPECT_EQ(WorkPeriodsRefusal({{720, 600}}), "L’heure de fin doit être après l’heure de début");
}

TEST(Violations, EachModeChecksNavigationAndRest) {
  struct Case {
    std::optional<std::string> mode;
    int navigation;
    std::vector<Range> work;
    // Minutes of rest on the day before; nothing when that day is unknown.
    std::optional<int> previous_rest;
    std::vector<std::string> expected_starts;  // the messages, by their beginning
  };
  const std::vector<Range> day_shift = {{7 * 60, 18 * 60}};       // rest 18:00 → 07:00 (13 h, nights free)
  // The evening and the morning of the same day are joined across midnight into one rest: 30
  // minutes after 23:30 and 300 before 05:00 make 5h30.
  const std::vector<Range> long_day = {{5 * 60, 23 * 60 + 30}};   // rest 23:30 → 05:00 (5h30)
  const std::vector<Range> night_work = {{0, 2 * 60}, {14 * 60, 1440}};  // rest 02:00 → 14:00 (12 h, not at night)
  // The limits on navigation are inclusive: 14h00 passes in A1 and 14h01 does not. A rest that is
  // too short is reported alone, although the long day also breaks into the night hours. Work from
  // 05:00 to 22:00 in A2 keeps 23:00–05:00 free but rests only 7h00, hence its single message. In
  // B the 5h30 of the long day are added to the day before: 5h00 more gives 10h30 and is refused,
  // 20h00 more gives 25h30 and passes.
  const std::vector<Case> cases = {
      {std::nullopt, 0, day_shift, {}, {"Mode d'exploitation non renseigné."}},
      {"A1", 14 * 60, day_shift, {}, {}},
      {"A1", 14 * 60 + 1, day_shift, {}, {"Navigation de 14h01, au-delà des 14h00 permises en mode A1."}},
      {"A1", 0, long_day, {}, {"Yannick Le Goff : repos ininterrompu de 5h30"}},
      {"A1", 0, night_work, {}, {"Yannick Le Goff : pas de repos continu entre 22h00 et 06h00"}},
      {"A1", 0, {}, {}, {}},  // present without hours: not checked
      {"A2", 18 * 60, day_shift, {}, {}},
      {"A2", 18 * 60 + 30, day_shift, {}, {"Navigation de 18h30, au-delà des 18h00 permises en mode A2."}},
      {"A2", 0, long_day, {}, {"Yannick Le Goff : repos de 5h30"}},
      {"A2", 0, {{5 * 60, 22 * 60}}, {}, {"Yannick Le Goff : repos de 7h00"}},
      {"A2", 0, night_work, {}, {"Yannick Le Goff : pas de 6h00 de repos continu entre 23h00 et 05h00"}},
      {"B", 24 * 60, long_day, {}, {}},                  // the day before, unknown, counts as rest
      {"B", 0, long_day, 5 * 60, {"Yannick Le Goff : repos de 10h30 sur 48 heures"}},
      {"B", 0, long_day, 20 * 60, {}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    auto got = Violations(c.mode, c.navigation, {{"Yannick Le Goff", Merge(c.work), c.previous_rest}});
    // This has to stop the test, because the loop below uses the positions of `got` to index the
    // expected texts.
    ASSERT_EQ(got.size(), c.expected_starts.size()) << "case " << i << ": " << (got.empty() ? "" : got[0]);
    // rfind from position 0 gives 0 only when the message begins with the expected text, so the
    // rest of the wording is left open.
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_EQ(got[k].rfind(c.expected_starts[k], 0), 0u) << "case " << i << ": " << got[k];
  }
}

TEST(Activity, AVoyageFrom2000To0200IsSplitOverTwoDays) {
  // 20:00 to 02:00 Paris time in winter, with a lock and a mooring between.
  std::vector<TimedEvent> events = {{"voyage_start", T("2026-01-15T19:00:00Z")},
                                    {"lock_in", T("2026-01-15T21:00:00Z")},
                                    {"mooring", T("2026-01-15T22:00:00Z")},
                                    {"loading_start", T("2026-01-15T22:15:00Z")},
                                    {"loading_end", T("2026-01-15T23:15:00Z")},
                                    {"mooring_end", T("2026-01-15T23:30:00Z")},
                                    {"voyage_end", T("2026-01-16T01:00:00Z")}};
  // This `until` lies after the last event, so it cuts nothing here.
  auto a = ActivityOf(events, T("2026-01-20T00:00:00Z"));
  auto first = WindowOf("2026-01-15"), second = WindowOf("2026-01-16");
  // Navigation starts at 19:00Z, 20:00 in Paris, and stops at the mooring at 23:00. The lock at
  // 22:00 does not interrupt it.
  EXPECT_EQ(RangesWithin(first, a.navigation), (std::vector<Range>{{20 * 60, 23 * 60}}));
  EXPECT_EQ(RangesWithin(second, a.navigation), (std::vector<Range>{{30, 2 * 60}}));  // moored until 00:30
  // Loading runs from 23:15 to 00:15 in Paris. Midnight cuts it into 45 minutes up to 1440 and 15
  // minutes from 0 on the next day.
  EXPECT_EQ(RangesWithin(first, a.cargo), (std::vector<Range>{{23 * 60 + 15, 1440}}));
  EXPECT_EQ(RangesWithin(second, a.cargo), (std::vector<Range>{{0, 15}}));
  EXPECT_EQ(DatesOf({T("2026-01-15T19:00:00Z"), T("2026-01-16T01:00:00Z")}),
            (std::vector<std::string>{"2026-01-15", "2026-01-16"}));
  // A voyage still running counts up to `until`.
  auto running = ActivityOf({{"voyage_start", T("2026-01-15T07:00:00Z")}}, T("2026-01-15T09:00:00Z"));
  // From 07:00Z to 09:00Z, with no voyage_end among the events, makes 120 minutes.
  EXPECT_EQ(TotalMinutes(RangesWithin(first, running.navigation)), 120);
}

// Presence is 07:00–18:00 in Paris. The pause 12:00–12:45 splits it in two; the pause 17:30–19:00
// runs past its end, so only the shared half hour is removed.
TEST(Activity, PausesAreTakenOutOfPresence) {
  auto spans = SpansMinus({{T("2026-01-15T06:00:00Z"), T("2026-01-15T17:00:00Z")}},
                          {{T("2026-01-15T11:00:00Z"), T("2026-01-15T11:45:00Z")},
                           {T("2026-01-15T16:30:00Z"), T("2026-01-15T18:00:00Z")}});
  EXPECT_EQ(RangesWithin(WindowOf("2026-01-15"), spans), (std::vector<Range>{{7 * 60, 12 * 60}, {12 * 60 + 45, 17 * 60 + 30}}));
}

}  // namespace
}  // namespace halovarde::logbook
