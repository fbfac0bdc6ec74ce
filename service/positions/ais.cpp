/*
 * Turns AIS sentences into messages in two stages. The assembler checks the fields of a sentence,
 * holds fragments until the last one has come and passes the joined payload to DecodePayload. That
 * unpacks the characters into six-bit values, reads the type and MMSI at the head and hands over
 * to the decoder of the type. The decoders read fields at fixed bit offsets counted from the start
 * of the payload, and check the payload's length before they do.
 */
#include "positions/ais.h"

#include <charconv>
#include <cstdio>

namespace halovarde::positions {

namespace {

// Bounds the memory held for messages whose last fragment does not arrive.
constexpr std::size_t kMaxPartial = 16;

// The payload as bits, most significant first.
class Bits {
 public:
  // Codes 48 to 87 stand for 0 to 39, and 96 to 119 for 40 to 63. For 'w', 119 - 48 = 71, less 8
  // gives 63. The gap between the two ranges is refused before the 8 is taken off.
  static std::optional<Bits> From(std::string_view payload, int fill_bits) {
    if (fill_bits < 0 || fill_bits > 5) return std::nullopt;
    Bits b;
    b.values_.reserve(payload.size());
    for (char c : payload) {
      int v = static_cast<unsigned char>(c) - 48;
      if (v < 0 || (v > 39 && v < 48) || v > 71) return std::nullopt;
      if (v > 40) v -= 8;
      b.values_.push_back(static_cast<std::uint8_t>(v));
    }
    // Kept signed so that an empty payload with 3 fill bits gives -3 and is refused, rather than
    // wrapping to a huge size.
    std::int64_t size = static_cast<std::int64_t>(payload.size()) * 6 - fill_bits;
    if (size < 0) return std::nullopt;
    b.size_ = static_cast<std::size_t>(size);
    return b;
  }
  std::size_t size() const { return size_; }
  // Has no bounds check: the caller must have compared size() with the last bit it reads. Bit 8,
  // for example, lies in value 8 / 6 = 1 and is shifted down by 5 - 2 = 3.
  std::uint64_t U(std::size_t start, std::size_t width) const {
    std::uint64_t v = 0;
    for (std::size_t i = start; i < start + width; ++i) v = (v << 1) | ((values_[i / 6] >> (5 - i % 6)) & 1u);
    return v;
  }
  // Two's complement: with the top bit set, 2^width is taken off. In 4 bits, 1110 reads as 14 and
  // becomes 14 - 16 = -2.
  std::int64_t S(std::size_t start, std::size_t width) const {
    auto v = static_cast<std::int64_t>(U(start, width));
    if (v & (std::int64_t{1} << (width - 1))) v -= std::int64_t{1} << width;
    return v;
  }
  // Six-bit text, trailing '@' (padding) and blanks removed; nothing when empty.
  std::optional<std::string> Text(std::size_t start, std::size_t chars) const {
    std::string out;
    for (std::size_t i = 0; i < chars; ++i) {
      auto v = static_cast<char>(U(start + i * 6, 6));
      // Values under 32 are '@' to '_', the others are their own ASCII codes: 1 gives 'A', 49
      // gives '1'.
      char c = v < 32 ? static_cast<char>(v + 64) : v;
      if (c == '@') break;
      out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.empty()) return std::nullopt;
    return out;
  }

 private:
  std::vector<std::uint8_t> values_;
  std::size_t size_ = 0;
};

std::optional<int> Unless(std::uint64_t v, std::uint64_t not_available) {
  if (v == not_available) return std::nullopt;
  return static_cast<int>(v);
}
std::optional<int> Positive(std::uint64_t v) {
  if (v == 0) return std::nullopt;
  return static_cast<int>(v);
}

// Reads the block that types 1 to 3, 18 and 19 share at different offsets. A value that is
// reserved or out of range leaves its field absent without failing the message.
void Position(const Bits& b, AisMessage& m, std::size_t sog, std::size_t acc, std::size_t lon, std::size_t lat,
              std::size_t cog, std::size_t heading, std::size_t second) {
  if (auto v = b.U(sog, 10); v != 1023) m.sog_knots = static_cast<double>(v) / 10.0;
  m.accuracy = b.U(acc, 1) == 1;
  auto x = b.S(lon, 28), y = b.S(lat, 27);
  // Coordinates count 600000 to the degree, so 1411320 is 2.3522°. Both are set or neither: a
  // latitude out of range also discards the longitude.
  if (x != 181 * 600000 && y != 91 * 600000 && x >= -180 * 600000 && x <= 180 * 600000 && y >= -90 * 600000 &&
      y <= 90 * 600000) {
    m.longitude = static_cast<double>(x) / 600000.0;
    m.latitude = static_cast<double>(y) / 600000.0;
  }
  if (auto v = b.U(cog, 12); v < 3600) m.cog_deg = static_cast<double>(v) / 10.0;
  if (auto v = b.U(heading, 9); v < 360) m.heading_deg = static_cast<int>(v);
  if (auto v = b.U(second, 6); v < 60) m.utc_second = static_cast<int>(v);
}

void Dimensions(const Bits& b, AisMessage& m, std::size_t start) {
  m.to_bow = Positive(b.U(start, 9));
  m.to_stern = Positive(b.U(start + 9, 9));
  m.to_port = Positive(b.U(start + 18, 6));
  m.to_starboard = Positive(b.U(start + 24, 6));
}

bool DecodeType123(const Bits& b, AisMessage& m) {
  if (b.size() < 168) return false;
  m.navigation_status = Unless(b.U(38, 4), 15);
  Position(b, m, 50, 60, 61, 89, 116, 128, 137);
  return true;
}

// The position block starts four bits earlier than in types 1 to 3, and there is no navigation
// status.
bool DecodeType18(const Bits& b, AisMessage& m) {
  if (b.size() < 168) return false;
  Position(b, m, 46, 56, 57, 85, 112, 124, 133);
  return true;
}

bool DecodeType19(const Bits& b, AisMessage& m) {
  if (b.size() < 312) return false;
  Position(b, m, 46, 56, 57, 85, 112, 124, 133);
  m.name = b.Text(143, 20);
  m.ship_type_code = Positive(b.U(263, 8));
  Dimensions(b, m, 271);
  return true;
}

bool DecodeType5(const Bits& b, AisMessage& m) {
  // The destination ends at bit 302 + 20 * 6 = 422, so this one check covers the reads below.
  if (b.size() < 422) return false;
  m.imo = Positive(b.U(40, 30));
  m.callsign = b.Text(70, 7);
  m.name = b.Text(112, 20);
  m.ship_type_code = Positive(b.U(232, 8));
  Dimensions(b, m, 240);
  m.eta_month = Positive(b.U(274, 4));
  m.eta_day = Positive(b.U(278, 5));
  // Hour 0 and minute 0 are real values, so absence is 24 and 60 here, where month and day use 0.
  m.eta_hour = Unless(b.U(283, 5), 24);
  m.eta_minute = Unless(b.U(288, 6), 60);
  if (auto d = b.U(294, 8)) m.draught_m = static_cast<double>(d) / 10.0;
  m.destination = b.Text(302, 20);
  return true;
}

bool DecodeType24(const Bits& b, AisMessage& m) {
  // Part A ends at 40 + 20 * 6 = 160 bits. Part B reads its dimensions up to 132 + 30 = 162, hence
  // the second check further down.
  if (b.size() < 160) return false;
  m.part = static_cast<int>(b.U(38, 2));
  if (*m.part == 0) {
    m.name = b.Text(40, 20);
    return true;
  }
  if (*m.part != 1 || b.size() < 162) return false;
  m.ship_type_code = Positive(b.U(40, 8));
  m.callsign = b.Text(90, 7);
  Dimensions(b, m, 132);
  return true;
}

bool DecodeType8(const Bits& b, AisMessage& m) {
  if (b.size() < 56) return false;
  m.dac = static_cast<int>(b.U(40, 10));
  m.fid = static_cast<int>(b.U(50, 6));
  // Other binary broadcasts still count as decoded, with just dac and fid filled.
  if (*m.dac != 200 || *m.fid != 10) return true;
  if (b.size() < 160) return false;
  if (auto eni = b.Text(56, 8); eni && *eni != "00000000") m.eni = eni;
  // Length and beam come in decimetres, the draught below in centimetres: 1100 is 110.0 m, 280 is
  // 2.80 m.
  if (auto v = b.U(104, 13)) m.inland_length_m = static_cast<double>(v) / 10.0;
  if (auto v = b.U(117, 10)) m.inland_beam_m = static_cast<double>(v) / 10.0;
  m.inland_ship_type = Positive(b.U(127, 14));
  if (auto v = b.U(141, 3); v <= 3) m.hazard_cones = static_cast<int>(v);
  if (auto v = b.U(144, 11)) m.inland_draught_m = static_cast<double>(v) / 100.0;
  if (auto v = b.U(155, 2); v == 1 || v == 2) m.loaded = v == 1;
  return true;
}

// The number must fill the whole text: "" and "2x" are refused.
std::optional<int> SmallInt(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// Needs both distances; with either absent it falls back to the inland length, which may be absent
// too.
std::optional<double> AisMessage::length_m() const {
  if (to_bow && to_stern) return static_cast<double>(*to_bow + *to_stern);
  return inland_length_m;
}

std::optional<double> AisMessage::beam_m() const {
  if (to_port && to_starboard) return static_cast<double>(*to_port + *to_starboard);
  return inland_beam_m;
}

std::optional<AisMessage> DecodePayload(std::string_view payload, int fill_bits) {
  auto bits = Bits::From(payload, fill_bits);
  // Type, repeat indicator and MMSI take 6 + 2 + 30 = 38 bits.
  if (!bits || bits->size() < 38) return std::nullopt;
  AisMessage m;
  m.type = static_cast<int>(bits->U(0, 6));
  m.repeat = static_cast<int>(bits->U(6, 2));
  char mmsi[16];
  // Padded so that leading zeros survive: 2275000 becomes "002275000".
  std::snprintf(mmsi, sizeof mmsi, "%09llu", static_cast<unsigned long long>(bits->U(8, 30)));
  m.mmsi = mmsi;
  bool ok = false;
  switch (m.type) {
    case 1:
    case 2:
    case 3: ok = DecodeType123(*bits, m); break;
    case 5: ok = DecodeType5(*bits, m); break;
    case 8: ok = DecodeType8(*bits, m); break;
    case 18: ok = DecodeType18(*bits, m); break;
    case 19: ok = DecodeType19(*bits, m); break;
    case 24: ok = DecodeType24(*bits, m); break;
    default: return std::nullopt;
  }
  if (!ok) return std::nullopt;
  return m;
}

AisAssembler::Result AisAssembler::Add(const Sentence& s) {
  Result r;
  if (s.start != '!' || (s.type != "VDM" && s.type != "VDO") || s.fields.size() < 6) return r;
  auto count = SmallInt(s.fields[0]), number = SmallInt(s.fields[1]), fill = SmallInt(s.fields[5]);
  // Leaves with the default kInvalid and does not touch the partial messages.
  if (!count || !number || !fill || *count < 1 || *count > 9 || *number < 1 || *number > *count) return r;
  const std::string& payload = s.fields[4];
  // Uses the fill bits of the sentence just added, which for a multi-part message is the last
  // fragment. Whatever DecodePayload refuses, short and malformed payloads included, comes out as
  // kUnsupported.
  auto finish = [&](const std::string& whole) {
    r.message = DecodePayload(whole, *fill);
    r.status = r.message ? Status::kComplete : Status::kUnsupported;
    if (r.message) r.message->own = s.type == "VDO";
    return r;
  };
  if (*count == 1) return finish(payload);

  std::string key = s.talker + "/" + s.fields[2] + "/" + s.fields[3];
  if (*number == 1) {
    // A key already held is simply replaced and needs no room; a new key at the limit evicts the
    // entry with the lowest order.
    if (partial_.size() >= kMaxPartial && !partial_.count(key)) {
      auto oldest = partial_.begin();
      for (auto it = partial_.begin(); it != partial_.end(); ++it)
        if (it->second.order < oldest->second.order) oldest = it;
      partial_.erase(oldest);
    }
    partial_[key] = {*count, 2, payload, ++order_};
    r.status = Status::kPending;
    return r;
  }
  auto it = partial_.find(key);
  // After 1 of 3, next is 2. If 3 of 3 then arrives, the partial message is erased, and a late 2
  // of 3 finds nothing and is dropped as well.
  if (it == partial_.end() || it->second.count != *count || it->second.next != *number) {
    if (it != partial_.end()) partial_.erase(it);
    r.status = Status::kDropped;
    return r;
  }
  it->second.payload += payload;
  if (*number < *count) {
    ++it->second.next;
    r.status = Status::kPending;
    return r;
  }
  // Moved out first, because erasing destroys the entry that holds it.
  std::string whole = std::move(it->second.payload);
  partial_.erase(it);
  return finish(whole);
}

}  // namespace halovarde::positions
