#include "core/json_writer.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <limits>

#include "core/db/value.h"

namespace halovarde {
namespace {
namespace json = boost::json;

constexpr char kControlBytes[] = "nul \0 bell \x07 esc \x1b unit \x1f del \x7f";

// Values whose text is easy to get wrong: escapes, bytes past ASCII, number forms.
json::array TrickyValues() {
  using std::numeric_limits;
  return {
      nullptr,
      true,
      false,
      0,
      -1,
      std::int64_t{9007199254740993},  // past a double's exact integers
      numeric_limits<std::int64_t>::max(),
      numeric_limits<std::int64_t>::min(),
      std::uint64_t{18446744073709551615u},
      0.0,
      -0.0,
      2.5,
      0.1,
      1e300,
      -1234567.125,
      5e-324,
      1.0,
      "",
      "plain",
      "quote \" backslash \\ slash /",
      "tab\tnewline\nreturn\rback\bfeed\f",
      std::string_view(kControlBytes, sizeof kControlBytes - 1),
      "Écluse de Méricourt — 川 🚢",
      "\xff\xfe not UTF-8",
      // Escapes on either side of 8-byte boundaries, and long plain runs between them.
      "abcdefg\"hijklmn\\opqrstu\x01vwxyz012345678\n9abcdefghijklmnopqrstuvwxyz\"",
      json::array{1, "two", nullptr, json::array{}, json::object{}},
      json::object{{"a", 1}, {"b", json::object{{"c", "\n"}}}, {"", nullptr}},
  };
}

TEST(JsonWriter, WritesTheBytesBoostJsonSerializes) {
  for (const auto& v : TrickyValues()) {
    std::string text;
    JsonWriter w(text);
    w.Value(v);
    EXPECT_EQ(text, json::serialize(v));
  }
  // The same values as members of an object and of an array, with tricky member names.
  json::object object;
  json::array array;
  std::string object_text, array_text;
  JsonWriter wo(object_text), wa(array_text);
  wo.BeginObject();
  wa.BeginArray();
  int n = 0;
  for (const auto& v : TrickyValues()) {
    std::string key = "k\"" + std::to_string(n) + "\x01é";
    object[key] = v;
    array.push_back(v);
    // Every other name quoted once beforehand, as writers of many rows do.
    if (n++ % 2) wo.Key(JsonKey(key));
    else wo.Key(key);
    wo.Value(v);
    wa.Value(v);
  }
  wo.EndObject();
  wa.EndArray();
  EXPECT_EQ(object_text, json::serialize(object));
  EXPECT_EQ(array_text, json::serialize(array));
}

TEST(JsonWriter, WritesColumnValuesAsTheirJson) {
  const std::vector<db::Value> values = {db::Value(), db::Value(true), db::Value(std::int64_t{-42}),
                                         db::Value(std::numeric_limits<std::int64_t>::max()), db::Value(0.30000000000000004),
                                         db::Value(12.0), db::Value("a\"\\\x02 ü")};
  std::string text;
  JsonWriter w(text);
  w.BeginArray();
  json::array expected;
  for (const auto& v : values) {
    v.WriteJson(w);
    expected.push_back(v.ToJson());
  }
  w.EndArray();
  EXPECT_EQ(text, json::serialize(expected));
}

TEST(JsonWriter, NestsAndSeparatesContainers) {
  std::string text;
  JsonWriter w(text);
  w.BeginObject();
  w.Key("data");
  w.BeginArray();
  for (int i = 0; i < 2; ++i) {
    w.BeginObject();
    w.Key("id");
    w.Int(i);
    w.Key("raw");
    w.Raw("[1,{\"x\":2}]");
    w.Key("empty");
    w.BeginObject();
    w.EndObject();
    w.EndObject();
  }
  w.EndArray();
  w.Key("total");
  w.Int(2);
  w.EndObject();
  EXPECT_EQ(text, R"({"data":[{"id":0,"raw":[1,{"x":2}],"empty":{}},{"id":1,"raw":[1,{"x":2}],"empty":{}}],"total":2})");
}

}  // namespace
}  // namespace halovarde
