// NMEA lines: checksums, TAG blocks and the own-fix sentences.
#include <gtest/gtest.h>

#include "positions/encode.h"
#include "positions/nmea.h"

namespace halovarde::positions {
namespace {

// Each refusal has its own error. A wrong digit in the checksum is kChecksum; a missing or non-hex
// checksum, a missing $ or an unclosed TAG block is kMalformed; blanks alone are kEmpty. A
// trailing CR LF does no harm. A TAG block with a bad checksum spoils the line even when the
// sentence behind it is good.
TEST(NmeaLine, ChecksumsAndTagBlocksDecideWhatIsRead) {
  const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
  struct Case {
    std::string line;
    LineError error;
    // Compared only for lines that parse; it stays empty when the line has no TAG block.
    std::optional<std::int64_t> received_ms;
  } cases[] = {
      {rmc, LineError::kNone, std::nullopt},
      {rmc + "\r\n", LineError::kNone, std::nullopt},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B", LineError::kChecksum, std::nullopt},
      {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", LineError::kMalformed, std::nullopt},
      {"$GPRMC,123519,A*ZZ", LineError::kMalformed, std::nullopt},
      {"GPRMC,123519*00", LineError::kMalformed, std::nullopt},
      {"   ", LineError::kEmpty, std::nullopt},
      {Tagged(1'700'000'000'000, rmc), LineError::kNone, 1'700'000'000'000},
      {"\\c:1700000000123*" + std::string("00") + "\\" + rmc, LineError::kChecksum, std::nullopt},
      {"\\c:1700000000*37" + rmc, LineError::kMalformed, std::nullopt},  // unterminated TAG block
  };
  // A TAG time in milliseconds is read as milliseconds.
  std::string tag_ms = "c:1700000000123";
  // Room for two hex digits and the terminator; %02X keeps the leading zero of a small checksum.
  char cs[3];
  // The checksum covers the text between the opening backslash and the star, without either of
  // them.
  std::snprintf(cs, sizeof cs, "%02X", Checksum(tag_ms));
  auto ms = ParseLine("\\" + tag_ms + "*" + cs + "\\" + rmc);
  EXPECT_EQ(ms.error, LineError::kNone);
  EXPECT_EQ(ms.sentence.received_ms, 1'700'000'000'123);

  for (const auto& c : cases) {
    auto parsed = ParseLine(c.line);
    EXPECT_EQ(parsed.error, c.error) << c.line;
    if (c.error == LineError::kNone) {
      EXPECT_EQ(parsed.sentence.talker, "GP") << c.line;
      EXPECT_EQ(parsed.sentence.type, "RMC") << c.line;
      // The address GPRMC is split into talker and type and is not a field; the 11 run from the
      // time to the final W.
      EXPECT_EQ(parsed.sentence.fields.size(), 11u) << c.line;
      EXPECT_EQ(parsed.sentence.received_ms, c.received_ms) << c.line;
    }
  }
}

// The last two digits before the point are minutes: 4807.038 is 48 + 7.038 / 60 = 48.1173, and S
// or W makes it negative. Refused are a hemisphere of the other axis, 91 degrees of latitude, 60
// minutes, and a longitude without its three degree digits.
TEST(NmeaLine, CoordinatesReadDegreesAndMinutesWithTheirHemisphere) {
  struct Case {
    const char *value, *hemisphere;
    bool latitude;
    std::optional<double> expected;
  } cases[] = {
      {"4807.038", "N", true, 48.1173},      {"4807.038", "S", true, -48.1173},
      {"01131.000", "E", false, 11.516667},  {"01131.000", "W", false, -11.516667},
      {"4807.038", "E", true, std::nullopt}, {"", "N", true, std::nullopt},
      {"48A7.038", "N", true, std::nullopt}, {"9100.000", "N", true, std::nullopt},
      {"4860.000", "N", true, std::nullopt}, {"1131.000", "E", false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto v = ReadCoordinate(c.value, c.hemisphere, c.latitude);
    // Fatal on a mismatch, so that the expected value below is dereferenced only when there is
    // one.
    ASSERT_EQ(v.has_value(), c.expected.has_value()) << c.value << c.hemisphere;
    if (v) EXPECT_NEAR(*v, *c.expected, 1e-6) << c.value << c.hemisphere;
  }
}

TEST(NmeaLine, OwnFixSentencesGiveTheirMembersAndOnlyValidOnes) {
  // Adds the checksum to a bare body, so the cases below can vary their fields freely. The result
  // is empty for a sentence type that gives no own fix, such as GSV at the end.
  auto read = [](const std::string& body) {
    auto parsed = ParseLine(WithChecksum('$', body));
    EXPECT_EQ(parsed.error, LineError::kNone) << body;
    return ReadOwnFix(parsed.sentence);
  };
  auto rmc = read("GPRMC,123519.50,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
  ASSERT_TRUE(rmc);
  EXPECT_NEAR(*rmc->latitude, 48.1173, 1e-6);
  EXPECT_NEAR(*rmc->sog_knots, 22.4, 1e-9);
  EXPECT_NEAR(*rmc->cog_deg, 84.4, 1e-9);
  EXPECT_EQ(rmc->time_of_day_ms, (12 * 3600 + 35 * 60 + 19) * 1000 + 500);
  // Days since 1970-01-01: 24 years with 6 leap days make 8766, and 23 March adds 81. The
  // two-digit year 94 is read as 1994.
  EXPECT_EQ(rmc->date_days, 8847);  // 1994-03-23

  // Status V still gives a result, but without position or speed even though the fields are filled
  // in. GGA does the same below when its fix quality is 0.
  auto void_rmc = read("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,,");
  ASSERT_TRUE(void_rmc);
  EXPECT_FALSE(void_rmc->latitude);
  EXPECT_FALSE(void_rmc->sog_knots);

  auto gga = read("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  ASSERT_TRUE(gga);
  EXPECT_NEAR(*gga->longitude, 11.516667, 1e-6);
  EXPECT_NEAR(*gga->hdop, 0.9, 1e-9);
  auto no_fix = read("GPGGA,123519,4807.038,N,01131.000,E,0,00,,,M,,M,,");
  ASSERT_TRUE(no_fix);
  EXPECT_FALSE(no_fix->latitude);

  auto vtg = read("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A");
  ASSERT_TRUE(vtg);
  // The true course, not the magnetic 34.4; likewise the speed comes from the knots field, not
  // from the 10.2 km/h.
  EXPECT_NEAR(*vtg->cog_deg, 54.7, 1e-9);
  EXPECT_NEAR(*vtg->sog_knots, 5.5, 1e-9);
  // Mode N at the end marks the data as not valid, so the speed is dropped.
  EXPECT_FALSE(read("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,N")->sog_knots);

  auto hdt = read("HEHDT,274.07,T");
  ASSERT_TRUE(hdt);
  EXPECT_NEAR(*hdt->heading_deg, 274.07, 1e-9);
  EXPECT_FALSE(read("HEHDT,,T")->heading_deg);
  EXPECT_FALSE(read("GPGSV,3,1,11,03,03,111,00"));
}

TEST(NmeaLine, WrittenSentencesReadBack) {
  Fix f{49.44313, 1.09932, SystemTime(std::chrono::milliseconds(1'767'268'800'000)), 6.5, 123.4, 125.0};
  auto rmc = ReadOwnFix(ParseLine(RmcSentence(f)).sentence);
  ASSERT_TRUE(rmc && rmc->latitude && rmc->date_days);
  // The tolerance is about 0.1 m and needs four decimals in the minutes: 49.44313° is 49°
  // 26.5878', and writing 26.588 would already be 3e-6° off.
  EXPECT_NEAR(*rmc->latitude, f.latitude, 1e-6);
  EXPECT_NEAR(*rmc->longitude, f.longitude, 1e-6);
  // Day number and time of day must add up to the exact millisecond: 20454 days plus 43,200,000
  // ms.
  EXPECT_EQ(*rmc->date_days * 86'400'000 + *rmc->time_of_day_ms, 1'767'268'800'000);
  auto gga = ReadOwnFix(ParseLine(GgaSentence(f)).sentence);
  ASSERT_TRUE(gga && gga->latitude);
  EXPECT_NEAR(*gga->longitude, f.longitude, 1e-6);
  auto vtg = ReadOwnFix(ParseLine(VtgSentence(f)).sentence);
  EXPECT_NEAR(*vtg->sog_knots, 6.5, 1e-9);
  EXPECT_NEAR(*ReadOwnFix(ParseLine(HdtSentence(125)).sentence)->heading_deg, 125, 1e-9);
}

}  // namespace
}  // namespace halovarde::positions
