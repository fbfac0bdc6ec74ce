// JSON text written straight into a string, member by member, without building a document
// first: the same bytes boost::json::serialize gives for the same values (long answers such as
// lists are written this way). Not thread-safe.
#pragma once
#include <boost/json/serializer.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace halovarde {

// A member's name quoted once, for writers of many rows that repeat the same names.
class JsonKey {
 public:
  explicit JsonKey(std::string_view name);
  // The name in quotes, escaped, with its colon.
  std::string_view text() const { return text_; }

 private:
  std::string text_;
};

class JsonWriter {
 public:
  // Appends to `out`, which must outlive the writer.
  explicit JsonWriter(std::string& out) : out_(out) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // Objects and arrays nest up to kMaxDepth; each Begin has its End.
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // A member's name inside an object; its value follows.
  void Key(std::string_view name);
  void Key(const JsonKey& key);

  void Null();
  void Bool(bool b);
  void Int(std::int64_t i);
  void Double(double d);
  void String(std::string_view s);
  void Value(const boost::json::value& v);
  // A value given as JSON text already, written as is (the caller vouches for it).
  void Raw(std::string_view json);

  static constexpr std::size_t kMaxDepth = 64;

 private:
  void BeforeValue();
  void Quoted(std::string_view s);  // escaped as boost::json escapes
  void Serialized();  // drains serializer_ into out_

  std::string& out_;
  boost::json::serializer serializer_;
  // Per open container: whether it holds a member yet.
  std::array<bool, kMaxDepth> filled_{};
  std::size_t depth_ = 0;
  bool after_key_ = false;
};

}  // namespace halovarde
