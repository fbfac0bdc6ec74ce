// Escaping writers for the data exports: CSV (for spreadsheets), XML and GPX tracks.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halovarde::documents {

// CSV for spreadsheets: ";" between cells by default (French spreadsheets), CRLF line ends,
// quotes where needed, and a UTF-8 byte-order mark so accents open correctly. Text cells that
// a spreadsheet would run as a formula (starting with "=", "+", "-", "@", a tab or a carriage
// return) are neutralised with a leading apostrophe; numbers go through Number() unchanged.
class CsvWriter {
 public:
  explicit CsvWriter(char separator = ';', bool byte_order_mark = true);
  CsvWriter& Text(std::string_view cell);
  CsvWriter& Number(double value, int decimals = 2);  // decimal comma with ";", point with ","
  CsvWriter& Integer(long long value);
  CsvWriter& Empty();
  CsvWriter& EndRow();
  CsvWriter& Row(const std::vector<std::string>& text_cells);
  const std::string& str() const { return out_; }

 private:
  void Cell(std::string_view raw);
  char sep_;
  bool row_started_ = false;
  std::string out_;
};

// The text a formula-safe CSV text cell holds (the neutralisation alone, without quoting).
std::string NeutraliseCsvText(std::string_view cell);

// Escapes & < > " ' for XML text and attributes, and drops characters XML cannot carry
// (control characters other than tab and line breaks, invalid UTF-8).
std::string XmlEscape(std::string_view text);

// A small streaming XML writer with well-formed nesting.
class XmlWriter {
 public:
  XmlWriter();  // starts with the XML declaration
  XmlWriter& Open(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes = {});
  XmlWriter& Text(std::string_view text);
  XmlWriter& Element(std::string_view name, std::string_view text,
                     const std::vector<std::pair<std::string, std::string>>& attributes = {});
  XmlWriter& Close();
  // Closes what is still open and returns the document.
  std::string Finish();

 private:
  void StartTag(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes, bool empty);
  std::string out_;
  std::vector<std::string> open_;
  bool inline_text_ = false;
};

struct TrackPoint {
  double latitude = 0, longitude = 0;
  std::string time;  // ISO-8601 UTC, optional
  std::optional<double> speed_knots;
};

struct Waypoint {
  double latitude = 0, longitude = 0;
  std::string name, time;
};

// A GPX 1.1 document with one track (one segment) and optional waypoints.
std::string WriteGpx(std::string_view track_name, const std::vector<TrackPoint>& points,
                     const std::vector<Waypoint>& waypoints = {});

}  // namespace halovarde::documents
