/*
 * Builds CSV, XML and GPX text in memory, each writer appending to its own output string. Every
 * CSV value passes through Cell, which adds separators and quotes, and EndRow resets the flag that
 * tells Cell whether a separator is due. XmlWriter keeps a stack of open element names that sets
 * the indentation and supplies the closing tags. WriteGpx drives an XmlWriter and formats the
 * coordinates and speeds itself.
 */
#include "core/documents/writers.h"

#include <cmath>
#include <cstdio>

namespace halovarde::documents {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  // Plain char may be signed; without the cast a byte from 0x80 up could be negative and pass for
  // ASCII.
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The leading bits give the length: 0xC3 yields 2, 0xE2 yields 3, and a stray continuation byte
  // such as 0xA9 yields 0.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // Must come before the loop, which reads up to s[i + n - 1].
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  if (n == 2 && c < 0xC2) return 0;  // overlong
  return n;
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

std::string NeutraliseCsvText(std::string_view cell) {
  // "=1+1" becomes "'=1+1". Text such as "-5" gets the apostrophe too, so real numbers belong in
  // Number or Integer.
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos)
    return "'" + std::string(cell);
  return std::string(cell);
}

CsvWriter::CsvWriter(char separator, bool bom) : sep_(separator) {
  if (bom) out_ = "\xEF\xBB\xBF";
}

void CsvWriter::Cell(std::string_view raw) {
  // Tests the flag, not the previous content, so an empty first cell still counts: Empty() then
  // Text("a") gives ";a".
  if (row_started_) out_.push_back(sep_);
  row_started_ = true;
  bool quote = raw.find_first_of(std::string{sep_, '"', '\n', '\r'}) != std::string_view::npos;
  if (!quote) {
    out_.append(raw);
    return;
  }
  out_.push_back('"');
  for (char c : raw) {
    // An inner quote is doubled: a"b is written as "a""b".
    if (c == '"') out_.push_back('"');
    out_.push_back(c);
  }
  out_.push_back('"');
}

CsvWriter& CsvWriter::Text(std::string_view cell) {
  Cell(NeutraliseCsvText(cell));
  return *this;
}

CsvWriter& CsvWriter::Number(double value, int decimals) {
  // NaN and infinity leave an empty cell, which keeps later columns in place.
  if (!std::isfinite(value)) return Empty();
  std::string s = Fixed(value, decimals);
  // 1234.5 gives "1234,50" with ";" and "1234.50" otherwise. The result goes straight to Cell, so
  // a negative number gets no apostrophe.
  if (sep_ == ';')
    for (auto& c : s)
      if (c == '.') c = ',';
  Cell(s);
  return *this;
}

CsvWriter& CsvWriter::Integer(long long value) {
  Cell(std::to_string(value));
  return *this;
}

CsvWriter& CsvWriter::Empty() {
  Cell("");
  return *this;
}

CsvWriter& CsvWriter::EndRow() {
  out_ += "\r\n";
  row_started_ = false;
  return *this;
}

CsvWriter& CsvWriter::Row(const std::vector<std::string>& cells) {
  for (const auto& c : cells) Text(c);
  return EndRow();
}

std::string XmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = Utf8Length(s, i);
    if (n == 0) {  // invalid byte: dropped
      // Skips one byte only, so decoding resumes at the next one and valid text after a broken
      // sequence is kept.
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    char c = s[i++];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out.push_back(c);
    }
  }
  return out;
}

XmlWriter::XmlWriter() { out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

void XmlWriter::StartTag(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes,
                         bool empty) {
  // Indents two spaces per open element. Names are written as given and only attribute values are
  // escaped, so callers must pass valid XML names.
  out_ += std::string(open_.size() * 2, ' ') + "<" + std::string(name);
  for (const auto& [k, v] : attributes) out_ += " " + k + "=\"" + XmlEscape(v) + "\"";
  out_ += empty ? "/>\n" : ">";
}

XmlWriter& XmlWriter::Open(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes) {
  StartTag(name, attributes, false);
  out_ += "\n";
  // Pushed after StartTag, so the tag is indented at its parent's depth, the same depth Close uses
  // after its pop.
  open_.emplace_back(name);
  return *this;
}

XmlWriter& XmlWriter::Text(std::string_view text) {
  out_ += XmlEscape(text);
  return *this;
}

XmlWriter& XmlWriter::Element(std::string_view name, std::string_view text,
                              const std::vector<std::pair<std::string, std::string>>& attributes) {
  // Empty text gives a self-closed tag. Neither form touches open_, so a following Close ends the
  // parent element.
  if (text.empty()) {
    StartTag(name, attributes, true);
    return *this;
  }
  StartTag(name, attributes, false);
  out_ += XmlEscape(text) + "</" + std::string(name) + ">\n";
  return *this;
}

XmlWriter& XmlWriter::Close() {
  if (open_.empty()) return *this;
  std::string name = open_.back();
  open_.pop_back();
  out_ += std::string(open_.size() * 2, ' ') + "</" + name + ">\n";
  return *this;
}

std::string XmlWriter::Finish() {
  while (!open_.empty()) Close();
  return out_;
}

std::string WriteGpx(std::string_view track_name, const std::vector<TrackPoint>& points,
                     const std::vector<Waypoint>& waypoints) {
  XmlWriter x;
  x.Open("gpx", {{"version", "1.1"},
                 {"creator", "Halovarde"},
                 {"xmlns", "http://www.topografix.com/GPX/1/1"}});
  auto coords = [](double lat, double lon) {
    return std::vector<std::pair<std::string, std::string>>{{"lat", Fixed(lat, 7)}, {"lon", Fixed(lon, 7)}};
  };
  for (const auto& w : waypoints) {
    x.Open("wpt", coords(w.latitude, w.longitude));
    // The GPX schema fixes the order of children: time comes before name, and waypoints come
    // before tracks.
    if (!w.time.empty()) x.Element("time", w.time);
    if (!w.name.empty()) x.Element("name", w.name);
    x.Close();
  }
  x.Open("trk").Element("name", track_name).Open("trkseg");
  for (const auto& p : points) {
    // NaN compares false with any limit, so the range tests alone would let it through.
    if (!std::isfinite(p.latitude) || !std::isfinite(p.longitude) || std::fabs(p.latitude) > 90 || std::fabs(p.longitude) > 180)
      continue;
    x.Open("trkpt", coords(p.latitude, p.longitude));
    if (!p.time.empty()) x.Element("time", p.time);
    // A GPX 1.1 track point has no speed element of its own, hence the extensions block. Knots
    // become metres per second: 10 knots is written as 5.14.
    if (p.speed_knots) x.Open("extensions").Element("speed", Fixed(*p.speed_knots * 0.514444, 2)).Close();
    x.Close();
  }
  // Finish closes trkseg, trk and gpx, which are still open here.
  return x.Finish();
}

}  // namespace halovarde::documents
