/*
 * Appends JSON text to the caller's string as the calls come in, without keeping a tree. Begin,
 * Key and the value methods go through BeforeValue first, which places commas from two pieces of
 * state: a flag per open container and a flag for a key just written. Strings are escaped here,
 * while doubles and whole containers pass through the shared boost serializer. The caller must
 * follow a key with one value and pair each Begin with its End, since neither is checked.
 */
#include "core/json_writer.h"

#include <boost/json.hpp>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace halovarde {
namespace {

// What boost::json writes for each byte of a string: 0 as is, 'u' as \u00XX, else \ and the letter.
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> e{};
  for (int c = 0; c < 0x20; ++c) e[c] = 'u';
  e['\b'] = 'b';
  e['\t'] = 't';
  e['\n'] = 'n';
  e['\f'] = 'f';
  e['\r'] = 'r';
  e['"'] = '"';
  e['\\'] = '\\';
  return e;
}();
constexpr char kHex[] = "0123456789abcdef";

// Whether any of the 8 bytes in `word` needs an escape (below 0x20, '"' or '\\'): the usual
// word-at-a-time tests, exact for the question "any byte?".
bool NeedsEscape(std::uint64_t word) {
  // Subtracting 0x20 from a smaller byte borrows and sets its high bit; `& ~word` drops bytes from
  // 0x80 up, so UTF-8 text passes. For a quote, 0x22 ^ 0x22 is 0 and 0 - 1 sets the high bit too.
  // A borrow may also flag the byte above a match, which does not change the yes or no.
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  return ((word - kOnes * 0x20) & ~word & kHighs) | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'));
}

}  // namespace

JsonKey::JsonKey(std::string_view name) {
  // This writer is at depth 0, so BeforeValue adds no comma to the stored text.
  JsonWriter w(text_);
  w.String(name);
  text_ += ':';
}

void JsonWriter::BeforeValue() {
  // In {"a":1,"b":2} the first Key finds the flag unset and marks it, the 1 only clears
  // after_key_, and the second Key writes the comma.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (filled_[depth_ - 1]) out_ += ',';
  filled_[depth_ - 1] = true;
}

void JsonWriter::BeginObject() {
  BeforeValue();
  if (depth_ == kMaxDepth) throw std::length_error("JSON nested too deeply");
  // The slot may still hold the flag of an earlier sibling, so it is reset.
  filled_[depth_++] = false;
  out_ += '{';
}

void JsonWriter::EndObject() {
  --depth_;
  out_ += '}';
}

void JsonWriter::BeginArray() {
  BeforeValue();
  if (depth_ == kMaxDepth) throw std::length_error("JSON nested too deeply");
  filled_[depth_++] = false;
  out_ += '[';
}

void JsonWriter::EndArray() {
  --depth_;
  out_ += ']';
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  Quoted(name);
  out_ += ':';
  after_key_ = true;
}

void JsonWriter::Key(const JsonKey& key) {
  BeforeValue();
  out_ += key.text();
  after_key_ = true;
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

void JsonWriter::Bool(bool b) {
  BeforeValue();
  out_ += b ? "true" : "false";
}

void JsonWriter::Int(std::int64_t i) {
  BeforeValue();
  // The longest value, -9223372036854775808, takes 20 characters; to_chars adds no NUL, hence the
  // explicit end.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, r.ptr);
}

void JsonWriter::Double(double d) {
  BeforeValue();
  // boost::json's own number format (shortest round trip, exponent form), for identical text.
  boost::json::value v(d);
  // The serializer keeps a pointer to v, so it must be drained before v goes out of scope.
  serializer_.reset(&v);
  Serialized();
}

void JsonWriter::String(std::string_view s) {
  BeforeValue();
  Quoted(s);
}

void JsonWriter::Quoted(std::string_view s) {
  out_.reserve(out_.size() + s.size() + 2);
  out_ += '"';
  std::size_t plain = 0;  // start of the run of bytes written as they are
  std::size_t i = 0;
  while (i < s.size()) {
    // A word with an escape in it, or a tail under 8 bytes, is stepped through byte by byte.
    if (i + 8 <= s.size()) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if (!NeedsEscape(word)) {
        i += 8;
        continue;
      }
    }
    char e = kEscapes[static_cast<unsigned char>(s[i])];
    if (!e) {
      ++i;
      continue;
    }
    // For a"b this writes a, then the escape, and the b goes out with the final append.
    out_.append(s.data() + plain, i - plain);
    plain = ++i;
    out_ += '\\';
    if (e != 'u') {
      out_ += e;
    } else {
      auto c = static_cast<unsigned char>(s[i - 1]);
      char code[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out_.append(code, sizeof code);
    }
  }
  out_.append(s.data() + plain, s.size() - plain);
  out_ += '"';
}

void JsonWriter::Value(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null: return Null();
    case boost::json::kind::bool_: return Bool(v.get_bool());
    case boost::json::kind::int64: return Int(v.get_int64());
    case boost::json::kind::double_: return Double(v.get_double());
    case boost::json::kind::string: return String(v.get_string());
    // Unsigned integers, arrays and objects end up here.
    default:
      BeforeValue();
      serializer_.reset(&v);
      Serialized();
  }
}

void JsonWriter::Raw(std::string_view json) {
  BeforeValue();
  out_ += json;
}

void JsonWriter::Serialized() {
  char buf[256];
  while (!serializer_.done()) out_ += serializer_.read(buf, sizeof buf);
}

}  // namespace halovarde
