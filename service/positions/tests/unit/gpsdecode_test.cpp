// The decoder against Debian's gpsdecode on the same generated corpus: every member the
// service reads, field by field. gpsdecode is unpacked by scripts/install-deps.sh --test.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "ais_corpus.h"
#include "positions/ais.h"
#include "positions/encode.h"

namespace halovarde::positions {
namespace {
namespace json = boost::json;

// Sends the shared corpus through gpsdecode and through our own parser and assembler, then
// compares the results field by field, so that a misreading common to our encoder and decoder does
// not go unnoticed. RunGpsdecode writes the sentences to a temporary file, runs the tool on it and
// indexes its JSON by type and MMSI. Same and SameText bridge the one lasting difference: we leave
// an unknown value absent where gpsdecode prints a code for it. The last test needs no tool and
// follows a damaged fragment.
std::string Gpsdecode() {
  // The variable wins over both known places, and its path is taken without checking that it
  // exists.
  if (const char* env = std::getenv("HALOVARDE_GPSDECODE")) return env;
  // The unpacked copy under the source root is tried before one installed on the system.
  for (std::string candidate :
       {std::string(HALOVARDE_SOURCE_ROOT) + "/.tools/gpsd/usr/bin/gpsdecode", std::string("/usr/bin/gpsdecode")})
    if (std::filesystem::exists(candidate)) return candidate;
  return "";
}

// gpsdecode's JSON lines for the sentences, by type and MMSI (its type 24 parts merge into one).
std::map<std::pair<int, std::string>, json::object> RunGpsdecode(const std::vector<std::string>& lines) {
  std::map<std::pair<int, std::string>, json::object> out;
  std::string tool = Gpsdecode();
  // A missing tool fails the test instead of skipping it, or the comparison could stop running
  // without anyone noticing.
  EXPECT_FALSE(tool.empty()) << "gpsdecode is missing: run scripts/install-deps.sh --test";
  if (tool.empty()) return out;
  // The process id keeps test runs going on at the same time from writing to the same file.
  auto input = std::filesystem::temp_directory_path() / ("ais-corpus-" + std::to_string(::getpid()) + ".nmea");
  {
    // The inner block closes the stream, which writes out its buffer before the command reads the
    // file.
    std::ofstream f(input);
    for (const auto& l : lines) f << l << "\r\n";
  }
  // The quotes keep paths with spaces in one piece.
  std::string command = "'" + tool + "' < '" + input.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string text;
  char buf[4096];
  while (pipe && std::fgets(buf, sizeof buf, pipe)) text += buf;
  // pclose waits for the tool and returns its exit status, so a crash half-way is noticed even if
  // some output was read.
  if (pipe) EXPECT_EQ(::pclose(pipe), 0);
  std::filesystem::remove(input);
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    auto line = text.substr(start, end - start);
    // The last line may lack a newline; then the search finds nothing and the loop ends here.
    start = end == std::string::npos ? text.size() : end + 1;
    if (line.empty()) continue;
    auto o = json::parse(line).as_object();
    char mmsi[16];
    // The MMSI is a number in the JSON, so leading zeros are gone. Padding to nine digits restores
    // the form that our messages use: 2275000 becomes 002275000.
    std::snprintf(mmsi, sizeof mmsi, "%09lld", static_cast<long long>(o.at("mmsi").to_number<std::int64_t>()));
    auto& slot = out[{static_cast<int>(o.at("type").to_number<std::int64_t>()), mmsi}];
    // A second line for the same key adds its members to the first, which is how the two parts of
    // a type 24 end up in one object.
    for (auto& [k, v] : o) slot[k] = v;
  }
  return out;
}

// NaN for a missing member makes any comparison with it fail, while zero could pass for a real
// value.
double Number(const json::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  return v && v->is_number() ? v->to_number<double>() : std::nan("");
}
std::string Text(const json::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Our absent value is gpsdecode's "not available" sentinel (or its "nan").
void Same(const std::optional<double>& ours, const json::object& g, const char* key, double sentinel,
          const std::string& who, double tolerance = 1e-6) {
  const auto* v = g.if_contains(key);
  // A member that is missing altogether is an error, not another way to say "not available".
  ASSERT_TRUE(v) << who << ": gpsdecode has no " << key;
  // An absent heading, for instance, is right only if gpsdecode gives 511. Zero would mean that we
  // lost a real value.
  if (!ours) {
    EXPECT_TRUE((v->is_string() && v->as_string() == "nan") || (v->is_number() && Number(g, key) == sentinel))
        << who << " " << key << ": gpsdecode " << json::serialize(*v);
    return;
  }
  EXPECT_NEAR(*ours, Number(g, key), tolerance) << who << " " << key;
}
// Widens whole numbers so that one Same serves both kinds, and an absent value stays absent.
std::optional<double> D(const std::optional<int>& v) { return v ? std::optional<double>(*v) : std::nullopt; }
// An absent text equals both an empty and a missing one on the other side, since gpsdecode has no
// special code for it.
void SameText(const std::optional<std::string>& ours, const json::object& g, const char* key, const std::string& who) {
  EXPECT_EQ(ours.value_or(""), Text(g, key)) << who << " " << key;
}

TEST(AisAgainstGpsdecode, TheCorpusDecodesAsGpsdecodeDecodesIt) {
  std::vector<std::string> lines;
  int sequence = 0;
  for (const auto& m : AisCorpus())
    // Channels alternate, but the two parts of a type 24 go on one (gpsdecode pairs them by channel).
    for (const auto& s : AisSentences(EncodeAis(m), false, sequence % 2 && m.type != 24 ? 'B' : 'A', sequence % 10, 28))
      lines.push_back(s), ++sequence;
  // Ours: through the assembler, as the ingest reads them.
  std::map<std::pair<int, std::string>, std::vector<AisMessage>> ours;
  // One assembler for the whole corpus, as on a real stream, so messages must also not disturb
  // each other.
  AisAssembler assembler;
  for (const auto& l : lines) {
    auto parsed = ParseLine(l);
    ASSERT_EQ(parsed.error, LineError::kNone) << l;
    if (auto r = assembler.Add(parsed.sentence); r.message)
      ours[{r.message->type, r.message->mmsi}].push_back(*r.message);
  }
  auto theirs = RunGpsdecode(lines);
  // With equal sizes and each of our keys found below, neither side has a message that the other
  // lacks.
  ASSERT_EQ(theirs.size(), ours.size());
  for (const auto& [key, messages] : ours) {
    std::string who = "type " + std::to_string(key.first) + " " + key.second;
    auto it = theirs.find(key);
    ASSERT_NE(it, theirs.end()) << who;
    const auto& g = it->second;
    // A type 24 has two messages of ours under one key, and each is compared with the same merged
    // object.
    for (const auto& m : messages) {
      switch (m.type) {
        case 1:
        case 2:
        // The cases share their fields by falling through: types 1 to 3 add a status to the
        // position fields, and type 19 goes on to the static ones.
        case 3: Same(D(m.navigation_status), g, "status", 15, who); [[fallthrough]];
        case 18:
        case 19:
          Same(m.sog_knots, g, "speed", 102.3, who);
          Same(m.latitude, g, "lat", 91, who);
          Same(m.longitude, g, "lon", 181, who);
          Same(m.cog_deg, g, "course", 360, who);
          Same(D(m.heading_deg), g, "heading", 511, who);
          Same(D(m.utc_second), g, "second", 60, who);
          // gpsdecode always answers yes or no here, so an absent value of ours counts as no.
          EXPECT_EQ(m.accuracy.value_or(false), g.at("accuracy").as_bool()) << who;
          if (m.type != 19) break;
          [[fallthrough]];
        case 5:
        case 24:
          // The name is in the first part of a type 24 only; checking it against the second would
          // compare an absent name with the merged one.
          if (m.type != 24 || m.part == 0) SameText(m.name, g, "shipname", who);
          if (m.type == 24 && m.part == 0) break;
          // Type 19 has no call sign.
          if (m.type != 19) SameText(m.callsign, g, "callsign", who);
          Same(D(m.ship_type_code), g, "shiptype", 0, who);
          Same(D(m.to_bow), g, "to_bow", 0, who);
          Same(D(m.to_stern), g, "to_stern", 0, who);
          Same(D(m.to_port), g, "to_port", 0, who);
          Same(D(m.to_starboard), g, "to_starboard", 0, who);
          if (m.type != 5) break;
          Same(D(m.imo), g, "imo", 0, who);
          Same(m.draught_m, g, "draught", 0, who);
          SameText(m.destination, g, "destination", who);
          {
            char eta[32];
            // The four values are read without a check, which holds because the type 5 message of
            // the corpus sets them all. It gives 05-14T08:30Z.
            std::snprintf(eta, sizeof eta, "%02d-%02dT%02d:%02dZ", *m.eta_month, *m.eta_day, *m.eta_hour,
                          *m.eta_minute);
            EXPECT_EQ(eta, Text(g, "eta")) << who;
          }
          break;
        case 8:
          // gpsdecode answers the inland data unscaled: decimetres, centimetres, codes.
          Same(D(m.dac), g, "dac", -1, who);
          Same(D(m.fid), g, "fid", -1, who);
          SameText(m.eni, g, "vin", who);
          // 110.0 m on our side has to be 1100 in gpsdecode's answer.
          Same(m.inland_length_m ? std::optional<double>(*m.inland_length_m * 10) : std::nullopt, g, "length", 0, who);
          Same(m.inland_beam_m ? std::optional<double>(*m.inland_beam_m * 10) : std::nullopt, g, "beam", 0, who);
          Same(D(m.inland_ship_type), g, "shiptype", 0, who);
          // Zero cones is a real value, so the unknown state has a code of its own, 5.
          Same(D(m.hazard_cones), g, "hazard", 5, who);
          // 2.85 m becomes 285; the tolerance absorbs the rounding of the multiplication.
          Same(m.inland_draught_m ? std::optional<double>(*m.inland_draught_m * 100) : std::nullopt, g, "draught", 0,
               who, 1e-6);
          // The loading code as sent (1 loaded, 2 unloaded, 0 not available).
          Same(m.loaded ? std::optional<double>(*m.loaded ? 1 : 2) : std::nullopt, g, "loaded", 0, who);
          break;
        // A new type in the corpus fails here until its fields are compared as well.
        default: ADD_FAILURE() << who;
      }
    }
  }
}

// A damaged fragment costs the whole message, since joining the remaining ones would give a
// payload with a hole in it.
TEST(AisAgainstGpsdecode, ACorruptedSentenceIsRefusedWholeAndItsMessageLost) {
  auto sentences = AisSentences(EncodeAis(AisCorpus()[4]), false, 'A', 1, 28);
  // Three fragments are needed, so that the damaged one lies in the middle.
  ASSERT_EQ(sentences.size(), 3u);
  std::string corrupted = sentences[1];
  // Position 20 is inside the payload, which starts at 15 after the header. The new character is
  // still a legal one, so only the checksum can reveal the change.
  corrupted[20] = corrupted[20] == '0' ? '1' : '0';
  EXPECT_EQ(ParseLine(corrupted).error, LineError::kChecksum);
  AisAssembler assembler;
  assembler.Add(ParseLine(sentences[0]).sentence);
  // The corrupted fragment never reaches the assembler; the next one is then out of sequence.
  EXPECT_EQ(assembler.Add(ParseLine(sentences[2]).sentence).status, AisAssembler::Status::kDropped);
}

}  // namespace
}  // namespace halovarde::positions
