// The query-string readers: decimal numbers, map boxes, UN/LOCODE codes.
#include "reference/query_text.h"

#include <gtest/gtest.h>

namespace halovarde::reference {
namespace {

TEST(QueryText, ParseDecimal) {
  const struct {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"48.85", 48.85},    {"48,85", 48.85}, {"-1.5", -1.5}, {"15", 15},     {"1e3", 1000},
      {"", std::nullopt},  {" 2", std::nullopt}, {"2 ", std::nullopt}, {"+2", std::nullopt},
      {"2.5km", std::nullopt}, {"1,2,3", std::nullopt}, {"abc", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.expected) << "«" << c.text << "»";
}

TEST(QueryText, ParseBBox) {
  const auto box = ParseBBox("2.25,48.82,2.42,48.9");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->west, 2.25);
  EXPECT_EQ(box->south, 48.82);
  EXPECT_EQ(box->east, 2.42);
  EXPECT_EQ(box->north, 48.9);
  EXPECT_TRUE(ParseBBox("-180,-90,180,90"));
  EXPECT_TRUE(ParseBBox("1,1,1,1"));   // a point is a box
  EXPECT_TRUE(ParseBBox("1,2,3,4,"));  // reading stops at the empty part after four numbers
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,,2,3,4", "2,49,1,48" /* west > east */,
                          "1,49,2,48" /* south > north */, "-181,0,0,1", "0,0,181,1", "0,-91,1,0", "0,0,1,91",
                          "a,b,c,d", "1;2;3;4"})
    EXPECT_FALSE(ParseBBox(bad)) << "«" << bad << "»";
}

TEST(QueryText, NormaliseLocode) {
  const struct {
    const char* code;
    std::optional<std::string> expected;
  } cases[] = {
      {"FRPAR", "FRPAR"}, {"nlrtm", "NLRTM"}, {"Be2a9", "BE2A9"},
      {"FR1AB", std::nullopt},   // digits 0 and 1 are not place letters
      {"FRAB0", std::nullopt},   {"F1PAR", std::nullopt},  // the country is two letters
      {"FRPA", std::nullopt},    {"FRPARI", std::nullopt}, {"", std::nullopt},
      {"FR-PA", std::nullopt},   {"FR PA", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseLocode(c.code), c.expected) << "«" << c.code << "»";
}

}  // namespace
}  // namespace halovarde::reference
