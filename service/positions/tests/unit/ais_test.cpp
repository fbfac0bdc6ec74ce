// AIS payloads and multi-part sentences.
#include <gtest/gtest.h>

#include "ais_corpus.h"
#include "positions/ais.h"
#include "positions/encode.h"

namespace halovarde::positions {
namespace {

// Messages are encoded to sentences, parsed, joined again and compared with what went in, which
// tests encoder, parser, assembler and decoder as one chain. A report with known values guards
// against an encoder and decoder that share the same mistake. The other tests cut, damage or
// reorder the input and check that no message comes out of it. Values are compared as optionals,
// so an absent one must stay absent and not turn into a number.
template <typename T>
void ExpectSame(const std::optional<T>& got, const std::optional<T>& want, const char* what, const std::string& who) {
  ASSERT_EQ(got.has_value(), want.has_value()) << who << " " << what;
  // Positions are sent in steps of 1/600000 degree, about 0.0000017, so the value read back may
  // differ slightly from the one written. Integers and text have to match exactly.
  if constexpr (std::is_floating_point_v<T>) {
    if (got) EXPECT_NEAR(*got, *want, 1e-5) << who << " " << what;
  } else {
    if (got) EXPECT_EQ(*got, *want) << who << " " << what;
  }
}

// Goes on after a difference, so one run lists all fields that are wrong; the type and MMSI in
// each line tell which message of the corpus it was.
void ExpectSameMessage(const AisMessage& got, const AisMessage& want) {
  std::string who = "type " + std::to_string(want.type) + " " + want.mmsi;
  EXPECT_EQ(got.type, want.type) << who;
  EXPECT_EQ(got.mmsi, want.mmsi) << who;
  ExpectSame(got.navigation_status, want.navigation_status, "status", who);
  ExpectSame(got.sog_knots, want.sog_knots, "sog", who);
  ExpectSame(got.cog_deg, want.cog_deg, "cog", who);
  ExpectSame(got.heading_deg, want.heading_deg, "heading", who);
  ExpectSame(got.latitude, want.latitude, "lat", who);
  ExpectSame(got.longitude, want.longitude, "lon", who);
  ExpectSame(got.utc_second, want.utc_second, "second", who);
  ExpectSame(got.imo, want.imo, "imo", who);
  ExpectSame(got.name, want.name, "name", who);
  ExpectSame(got.callsign, want.callsign, "callsign", who);
  ExpectSame(got.destination, want.destination, "destination", who);
  ExpectSame(got.ship_type_code, want.ship_type_code, "ship type", who);
  ExpectSame(got.length_m(), want.length_m(), "length", who);
  ExpectSame(got.beam_m(), want.beam_m(), "beam", who);
  ExpectSame(got.draught_m, want.draught_m, "draught", who);
  ExpectSame(got.eta_month, want.eta_month, "eta month", who);
  ExpectSame(got.eta_minute, want.eta_minute, "eta minute", who);
  ExpectSame(got.part, want.part, "part", who);
  ExpectSame(got.eni, want.eni, "eni", who);
  ExpectSame(got.inland_ship_type, want.inland_ship_type, "inland type", who);
  ExpectSame(got.hazard_cones, want.hazard_cones, "cones", who);
  ExpectSame(got.inland_draught_m, want.inland_draught_m, "inland draught", who);
  ExpectSame(got.loaded, want.loaded, "loaded", who);
}

TEST(Ais, EveryTypeReadsBackWhatWasWrittenThroughItsSentences) {
  int sequence = 0;
  for (const auto& want : AisCorpus()) {
    // A fresh assembler for each message, so nothing left from one can complete another.
    AisAssembler assembler;
    // The sequence number is a single digit, hence the remainder. At 28 characters a sentence, the
    // 71 characters of a type 5 become three sentences of 28, 28 and 15, so joining is tested too.
    auto sentences = AisSentences(EncodeAis(want), false, 'A', sequence++ % 10, 28);
    std::optional<AisMessage> got;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
      auto parsed = ParseLine(sentences[i]);
      ASSERT_EQ(parsed.error, LineError::kNone) << sentences[i];
      auto r = assembler.Add(parsed.sentence);
      // Only the last sentence completes the message; a single-sentence message is complete at
      // once.
      EXPECT_EQ(r.status, i + 1 < sentences.size() ? AisAssembler::Status::kPending : AisAssembler::Status::kComplete)
          << sentences[i];
      if (r.message) got = r.message;
    }
    ASSERT_TRUE(got) << want.type;
    ExpectSameMessage(*got, want);
  }
}

TEST(Ais, APublishedPositionReportDecodes) {
  // A class A report as receivers publish it (fill bits 0).
  auto m = DecodePayload("15M67FC000G?ufbE`FepT@3n00Sa", 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type, 1);
  EXPECT_EQ(m->mmsi, "366053209");
  EXPECT_EQ(m->navigation_status, 3);
  EXPECT_NEAR(*m->latitude, 37.802118, 1e-6);
  EXPECT_NEAR(*m->longitude, -122.341618, 1e-6);
  EXPECT_NEAR(*m->cog_deg, 219.3, 1e-9);
  EXPECT_EQ(m->heading_deg, 1);
  EXPECT_NEAR(*m->sog_knots, 0.0, 1e-9);
}

TEST(Ais, FillBitsShortenThePayloadAndTruncatedOnesAreRefused) {
  AisMessage five = AisCorpus()[4];
  ASSERT_EQ(five.type, 5);
  auto p = EncodeAis(five);
  // 71 characters carry 426 bits, two more than the message needs.
  EXPECT_EQ(p.fill_bits, 2);  // 424 bits in 71 characters
  EXPECT_TRUE(DecodePayload(p.armoured, p.fill_bits));
  // 60 characters are 360 bits, too few for the 424 of a type 5.
  EXPECT_FALSE(DecodePayload(p.armoured.substr(0, 60), 0));  // the second fragment lost
  // A character holds six bits, so at most five of them can be filling.
  EXPECT_FALSE(DecodePayload(p.armoured, 6));
  EXPECT_FALSE(DecodePayload("15M67FC000G?ufbE`FepT@3n00S\x7f", 0));  // outside the armour
  EXPECT_FALSE(DecodePayload("", 0));
}

// Fragments are matched by sequence number and channel, and each must follow directly on the one
// before. Each part uses its own assembler, so the cases do not affect one another.
TEST(Ais, FragmentsJoinOnlyInOrderAndPerSequenceAndChannel) {
  AisMessage five = AisCorpus()[4];
  // With 40 characters a sentence the payload splits into 40 and 31, the two fragments used below.
  auto a = AisSentences(EncodeAis(five), false, 'A', 3, 40);
  AisMessage other = five;
  other.mmsi = "227000111";
  auto b = AisSentences(EncodeAis(other), false, 'B', 3, 40);
  ASSERT_EQ(a.size(), 2u);
  auto add = [](AisAssembler& as, const std::string& line) { return as.Add(ParseLine(line).sentence); };

  AisAssembler interleaved;  // the same sequence id on two channels: two messages
  EXPECT_EQ(add(interleaved, a[0]).status, AisAssembler::Status::kPending);
  EXPECT_EQ(add(interleaved, b[0]).status, AisAssembler::Status::kPending);
  // The message on channel B is finished first although it started second, so each has to be kept
  // on its own.
  auto first = add(interleaved, b[1]);
  auto second = add(interleaved, a[1]);
  ASSERT_TRUE(first.message && second.message);
  EXPECT_EQ(first.message->mmsi, "227000111");
  EXPECT_EQ(second.message->mmsi, "226012340");

  AisAssembler out_of_order;
  // A second fragment without a first has nothing to join, and it is not kept for later: after the
  // first arrives, it must be sent again.
  EXPECT_EQ(add(out_of_order, a[1]).status, AisAssembler::Status::kDropped);
  EXPECT_EQ(add(out_of_order, a[0]).status, AisAssembler::Status::kPending);
  EXPECT_EQ(add(out_of_order, a[1]).status, AisAssembler::Status::kComplete);

  AisAssembler restarted;  // a new first fragment drops the one left half-way
  add(restarted, a[0]);
  add(restarted, a[0]);
  EXPECT_EQ(add(restarted, a[1]).status, AisAssembler::Status::kComplete);
  // Completing a message clears what was held, so its last fragment cannot complete it twice.
  EXPECT_EQ(add(restarted, a[1]).status, AisAssembler::Status::kDropped);

  AisAssembler own;
  auto vdo = AisSentences(EncodeAis(AisCorpus()[0]), true, 'A', 0);
  auto r = add(own, vdo[0]);
  ASSERT_TRUE(r.message);
  // The mark for the own vessel is in the sentence, not in the payload, so the assembler has to
  // carry it over.
  EXPECT_TRUE(r.message->own);
  // The checksum is right, so the sentence is turned away for not being AIS.
  EXPECT_EQ(add(own, WithChecksum('$', "GPRMC,1")).status, AisAssembler::Status::kInvalid);
  // Here the sentence is in order and the payload is at fault, which gives a different status.
  EXPECT_EQ(add(own, WithChecksum('!', "AIVDM,1,1,,A,H0000000,0")).status,
            AisAssembler::Status::kUnsupported);  // type 24 too short
}

}  // namespace
}  // namespace halovarde::positions
