/*
 * Converts a Dataset to table rows and back, and writes such rows as an SQL script. Schema fixes
 * the tables and their column order; DatasetToTables fills rows by position in that order, while
 * DatasetFromTables finds tables and columns by name. Empty texts and unset numbers travel as NULL
 * and return as empty or unset. The search columns and `waterway_name` are derived on the way out
 * and are not read back.
 */
#include "reference/sql_export.h"

#include "reference/text.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>

namespace halovarde::reference {
namespace json = boost::json;

namespace {

// The order here is a contract. DatasetToTables addresses the tables as t[0] to t[10] and lists
// each row's cells in column order, so a table or column inserted here needs the same change
// there. The lock gates come after the locks because reading them back needs the locks already in
// place. The list is built once, on the first call.
const std::vector<std::pair<std::string, std::vector<std::string>>>& Schema() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> kSchema = {
      {"ref_dataset", {"name", "version", "description", "snap_tolerance_m"}},
      {"ref_waterways",
       {"id", "seq", "name", "country", "cemt_class", "max_length_m", "max_beam_m", "max_draught_m",
        "max_air_draught_m", "speed_kmh", "km_start", "km_end", "axis_json", "km_anchors_json",
        "source", "name_search"}},
      {"ref_locks",
       {"id", "seq", "isrs", "name", "waterway_id", "waterway_name", "country", "commune",
        "latitude", "longitude", "pk_km", "lock_type", "chambers_json", "length_max_m",
        "width_max_m", "draught_max_m", "fall_m", "manager", "vhf_channel", "phone",
        "hours_pattern", "source", "name_search"}},
      {"ref_bridges",
       {"id", "seq", "name", "waterway_id", "latitude", "longitude", "pk_km", "clearance_cm",
        "movable", "source"}},
      {"ref_ports",
       {"id", "seq", "kind", "name", "waterway_id", "waterway_name", "country", "commune",
        "locode", "isrs", "latitude", "longitude", "pk_km", "source_label", "source",
        "name_search"}},
      {"ref_gauging_stations",
       {"id", "seq", "code", "name", "waterway_id", "latitude", "longitude", "measures",
        "provider", "source"}},
      {"ref_hs_codes", {"code", "seq", "nst_code", "name_fr", "source", "search_text"}},
      {"ref_adn_entries",
       {"code", "seq", "un_number", "proper_shipping_name_fr", "hazard_class", "packing_group",
        "hazard_cones", "notes", "source", "search_text"}},
      {"ref_inland_ship_types", {"code", "seq", "name_fr", "name_en", "name_nl", "name_de", "source"}},
      {"ref_locodes",
       {"code", "seq", "country", "name", "subdivision", "functions", "latitude", "longitude",
        "source", "name_search"}},
      {kLockGatesTable, {"lock_id", "seq", "gate_a_lat", "gate_a_lng", "gate_b_lat", "gate_b_lng"}},
  };
  return kSchema;
}

Cell Opt(const std::optional<double>& v) { return v ? Cell(*v) : Cell(); }
// Empty text becomes NULL, and RowView::Str turns NULL back into empty text. Required columns such
// as `id` and `name` are passed without this helper, so an empty one stays an empty string.
Cell Text(const std::string& s) { return s.empty() ? Cell() : Cell(s); }

// The shortest text that reads back as the same double, with a point in any locale: 50.0 gives
// "50" and 2.50 gives "2.5". The longest such text has 24 characters, so the buffer suffices.
std::string Number(double d) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, end);
}

// Pairs are longitude first, for example [[2.35,48.85],[2.36,48.86]]; an empty axis gives "[]".
// Only numbers are written, so no escaping is needed.
std::string AxisJson(const std::vector<LonLat>& axis) {
  std::string out = "[";
  for (std::size_t i = 0; i < axis.size(); ++i) {
    if (i) out += ",";
    out += "[" + Number(axis[i].lon) + "," + Number(axis[i].lat) + "]";
  }
  return out + "]";
}

// Each pair is the distance along the axis in metres, then the kilometre mark:
// [[0,12.5],[1500,14]]. DatasetFromTables reads them by this position.
std::string AnchorsJson(const std::vector<KmAnchor>& anchors) {
  std::string out = "[";
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    if (i) out += ",";
    out += "[" + Number(anchors[i].along_m) + "," + Number(anchors[i].km) + "]";
  }
  return out + "]";
}

// Chambers are objects, not pairs; the reader asks for these two key names, so both sides must
// change together.
std::string ChambersJson(const std::vector<Chamber>& chambers) {
  std::string out = "[";
  for (std::size_t i = 0; i < chambers.size(); ++i) {
    if (i) out += ",";
    out += "{\"length_m\":" + Number(chambers[i].length_m) + ",\"width_m\":" +
           Number(chambers[i].width_m) + "}";
  }
  return out + "]";
}

// A linear search per call, made for each lock and port. An unknown or empty id gives empty text,
// which the callers store as NULL.
std::string WaterwayName(const Dataset& ds, const std::string& id) {
  for (const auto& w : ds.waterways)
    if (w.id == id) return w.name;
  return {};
}

// Row access by column name.
class RowView {
 public:
  // Keeps references only: the column map and the row must outlive the view.
  RowView(const std::map<std::string, std::size_t>& cols, const std::vector<Cell>& row)
      : cols_(cols), row_(row) {}
  // A null pointer means that the column is not in the table or the row is too short; an SQL NULL
  // is a cell that exists and holds no value. The readers below treat both alike.
  const Cell* Get(const char* name) const {
    auto it = cols_.find(name);
    return it == cols_.end() || it->second >= row_.size() ? nullptr : &row_[it->second];
  }
  // Numbers are turned into text, so a code that comes back from the database as an integer still
  // reads as a string: 1203 gives "1203".
  std::string Str(const char* name) const {
    const Cell* c = Get(name);
    if (!c) return {};
    if (auto* s = std::get_if<std::string>(c)) return *s;
    if (auto* i = std::get_if<std::int64_t>(c)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(c)) return Number(*d);
    return {};
  }
  // Integers and numeric text count as numbers too, since a whole value such as 50 may be stored
  // as either. NULL, a boolean or text that does not begin with a number gives nullopt.
  std::optional<double> Num(const char* name) const {
    const Cell* c = Get(name);
    if (!c) return std::nullopt;
    if (auto* d = std::get_if<double>(c)) return *d;
    if (auto* i = std::get_if<std::int64_t>(c)) return static_cast<double>(*i);
    if (auto* s = std::get_if<std::string>(c)) {
      double v = 0;
      auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
      if (ec == std::errc()) return v;
    }
    return std::nullopt;
  }
  // An integer other than 0 is true, for databases that keep booleans as numbers. NULL and text
  // are false.
  bool Bool(const char* name) const {
    const Cell* c = Get(name);
    if (!c) return false;
    if (auto* b = std::get_if<bool>(c)) return *b;
    if (auto* i = std::get_if<std::int64_t>(c)) return *i != 0;
    return false;
  }
  // A missing coordinate reads as 0; where a position is optional, the caller must test both
  // columns first.
  LonLat Position() const { return {Num("longitude").value_or(0), Num("latitude").value_or(0)}; }

 private:
  const std::map<std::string, std::size_t>& cols_;
  const std::vector<Cell>& row_;
};

// Gives the fallback for broken JSON and for valid JSON that is not an array. A NULL column
// arrives as empty text, which does not parse, and so ends here too. Callers pass an empty array
// as the fallback, which is what lets them call as_array() without a test.
json::value ParseOr(const std::string& text, json::value fallback) {
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  return ec || !v.is_array() ? fallback : v;
}

}  // namespace

// The tables with their columns and no rows, in schema order: a frame for DatasetToTables to fill
// and for a reader of the database.
std::vector<TableRows> ReferenceTables() {
  std::vector<TableRows> out;
  for (const auto& [table, columns] : Schema()) out.push_back({table, columns, {}});
  return out;
}

// Each row must have as many cells as its table has columns, in the same order; nothing here
// checks this. The dataset row is written even when the lists are empty.
std::vector<TableRows> DatasetToTables(const Dataset& ds) {
  std::vector<TableRows> t = ReferenceTables();
  t[0].rows.push_back({Text(ds.name), Text(ds.version), Text(ds.description), ds.snap_tolerance_m});
  // seq numbers the rows from 1 and restarts for each table, so it records the dataset's order. It
  // is a 64-bit integer to match the integer type of Cell.
  std::int64_t seq = 0;
  for (const auto& w : ds.waterways)
    t[1].rows.push_back({w.id, ++seq, w.name, Text(w.country), Text(w.cemt_class), Opt(w.max_length_m),
                         Opt(w.max_beam_m), Opt(w.max_draught_m), Opt(w.max_air_draught_m),
                         Opt(w.speed_kmh), Opt(w.km_start), Opt(w.km_end), AxisJson(w.axis),
                         AnchorsJson(w.km_anchors), Text(w.source), FoldForSearch(w.name)});
  seq = 0;
  for (const auto& l : ds.locks)
    t[2].rows.push_back({l.id, ++seq, Text(l.isrs), l.name, Text(l.waterway_id),
                         Text(WaterwayName(ds, l.waterway_id)), Text(l.country), Text(l.commune),
                         l.position.lat, l.position.lon, Opt(l.pk_km), l.lock_type,
                         ChambersJson(l.chambers), Opt(l.length_max_m), Opt(l.width_max_m),
                         Opt(l.draught_max_m), Opt(l.fall_m), Text(l.manager), Text(l.vhf_channel),
                         Text(l.phone), Text(l.hours_pattern), Text(l.source),
                         FoldForSearch(l.name + " " + l.isrs)});
  seq = 0;
  // An unknown clearance stays NULL and is not written as 0, which would read as a bridge with no
  // headroom.
  for (const auto& b : ds.bridges)
    t[3].rows.push_back({b.id, ++seq, b.name, Text(b.waterway_id), b.position.lat, b.position.lon,
                         Opt(b.pk_km),
                         b.clearance_cm ? Cell(static_cast<std::int64_t>(*b.clearance_cm)) : Cell(),
                         b.movable, Text(b.source)});
  seq = 0;
  // The search text joins name, commune and both codes, so one column can be searched for any of
  // them.
  for (const auto& p : ds.ports)
    t[4].rows.push_back({p.id, ++seq, p.kind, p.name, Text(p.waterway_id),
                         Text(WaterwayName(ds, p.waterway_id)), Text(p.country), Text(p.commune),
                         Text(p.locode), Text(p.isrs), p.position.lat, p.position.lon, Opt(p.pk_km),
                         Text(p.source_label), Text(p.source),
                         FoldForSearch(p.name + " " + p.commune + " " + p.locode + " " + p.isrs)});
  seq = 0;
  for (const auto& s : ds.stations)
    t[5].rows.push_back({s.id, ++seq, Text(s.code), s.name, Text(s.waterway_id), s.position.lat,
                         s.position.lon, Text(s.measures), Text(s.provider), Text(s.source)});
  seq = 0;
  for (const auto& h : ds.hs_codes)
    t[6].rows.push_back({h.code, ++seq, Text(h.nst_code), h.name_fr, Text(h.source),
                         FoldForSearch(h.code + " " + h.nst_code + " " + h.name_fr)});
  seq = 0;
  for (const auto& a : ds.adn)
    t[7].rows.push_back({a.code, ++seq, a.un_number, a.proper_shipping_name_fr, Text(a.hazard_class),
                         Text(a.packing_group), static_cast<std::int64_t>(a.hazard_cones), Text(a.notes),
                         Text(a.source), FoldForSearch(a.un_number + " " + a.proper_shipping_name_fr)});
  seq = 0;
  for (const auto& s : ds.ship_types)
    t[8].rows.push_back({s.code, ++seq, s.name_fr, Text(s.name_en), Text(s.name_nl), Text(s.name_de),
                         Text(s.source)});
  seq = 0;
  // Latitude and longitude are both set or both NULL, as the position is optional as a whole.
  for (const auto& l : ds.locodes)
    t[9].rows.push_back({l.code, ++seq, l.country, l.name, Text(l.subdivision), Text(l.functions),
                         l.position ? Cell(l.position->lat) : Cell(),
                         l.position ? Cell(l.position->lon) : Cell(), Text(l.source),
                         FoldForSearch(l.code + " " + l.name)});
  seq = 0;
  // Only locks with both gates get a row, and seq counts those rows: if just the second of three
  // locks has gates, its seq is 2 in `ref_locks` and 1 here. The rows are tied by lock_id, not by
  // seq.
  for (const auto& l : ds.locks)
    if (l.gate_a && l.gate_b)
      t[10].rows.push_back({l.id, ++seq, l.gate_a->lat, l.gate_a->lon, l.gate_b->lat, l.gate_b->lon});
  return t;
}

// With `keep` true the named tables remain, with false all the others: {"ref_locks"} and false
// leaves ten of the eleven schema tables. The order is kept and unknown names are ignored. The
// result must not go to code that addresses tables by number, since the positions shift.
std::vector<TableRows> SelectTables(std::vector<TableRows> tables, const std::vector<std::string>& names, bool keep) {
  std::vector<TableRows> out;
  for (auto& t : tables)
    if ((std::find(names.begin(), names.end(), t.table) != names.end()) == keep) out.push_back(std::move(t));
  return out;
}

// Rows are added in the order given and `seq` is not looked at, so the caller must supply them
// already sorted. A table with an unknown name is skipped, and a missing column reads as NULL.
Dataset DatasetFromTables(const std::vector<TableRows>& tables) {
  Dataset ds;
  for (const TableRows& t : tables) {
    // Built once per table, so the columns may come in any order.
    std::map<std::string, std::size_t> cols;
    for (std::size_t i = 0; i < t.columns.size(); ++i) cols[t.columns[i]] = i;
    for (const auto& row : t.rows) {
      const RowView r(cols, row);
      if (t.table == "ref_dataset") {
        ds.name = r.Str("name");
        ds.version = r.Str("version");
        ds.description = r.Str("description");
        // A missing tolerance becomes 50 m.
        ds.snap_tolerance_m = r.Num("snap_tolerance_m").value_or(50);
      } else if (t.table == "ref_waterways") {
        Waterway w;
        w.id = r.Str("id");
        w.name = r.Str("name");
        w.country = r.Str("country");
        w.cemt_class = r.Str("cemt_class");
        w.max_length_m = r.Num("max_length_m");
        w.max_beam_m = r.Num("max_beam_m");
        w.max_draught_m = r.Num("max_draught_m");
        w.max_air_draught_m = r.Num("max_air_draught_m");
        w.speed_kmh = r.Num("speed_kmh");
        w.km_start = r.Num("km_start");
        w.km_end = r.Num("km_end");
        // The parsed value is held in a variable because the loop runs over a reference into it;
        // looping over the call's result directly would leave that reference dangling.
        const json::value axis = ParseOr(r.Str("axis_json"), json::array());
        // to_number is needed because Number writes 50.0 as "50", which JSON parses as an integer;
        // as_double would throw on it. Entries that are not arrays of at least two elements are
        // passed over.
        for (const auto& p : axis.as_array())
          if (p.is_array() && p.as_array().size() >= 2)
            w.axis.push_back({p.as_array()[0].to_number<double>(), p.as_array()[1].to_number<double>()});
        const json::value anchors = ParseOr(r.Str("km_anchors_json"), json::array());
        for (const auto& a : anchors.as_array())
          if (a.is_array() && a.as_array().size() >= 2)
            w.km_anchors.push_back({a.as_array()[0].to_number<double>(), a.as_array()[1].to_number<double>()});
        w.source = r.Str("source");
        ds.waterways.push_back(std::move(w));
      } else if (t.table == "ref_locks") {
        Lock l;
        l.id = r.Str("id");
        l.isrs = r.Str("isrs");
        l.name = r.Str("name");
        l.waterway_id = r.Str("waterway_id");
        l.country = r.Str("country");
        l.commune = r.Str("commune");
        l.position = r.Position();
        l.pk_km = r.Num("pk_km");
        l.lock_type = r.Str("lock_type");
        const json::value chambers = ParseOr(r.Str("chambers_json"), json::array());
        for (const auto& c : chambers.as_array())
          if (c.is_object())
            l.chambers.push_back({c.as_object().at("length_m").to_number<double>(),
                                  c.as_object().at("width_m").to_number<double>()});
        l.length_max_m = r.Num("length_max_m");
        l.width_max_m = r.Num("width_max_m");
        l.draught_max_m = r.Num("draught_max_m");
        l.fall_m = r.Num("fall_m");
        l.manager = r.Str("manager");
        l.vhf_channel = r.Str("vhf_channel");
        l.phone = r.Str("phone");
        l.hours_pattern = r.Str("hours_pattern");
        l.source = r.Str("source");
        ds.locks.push_back(std::move(l));
      } else if (t.table == "ref_bridges") {
        Bridge b;
        b.id = r.Str("id");
        b.name = r.Str("name");
        b.waterway_id = r.Str("waterway_id");
        b.position = r.Position();
        b.pk_km = r.Num("pk_km");
        // Stays unset for NULL, so an unknown clearance survives the round trip.
        if (auto c = r.Num("clearance_cm")) b.clearance_cm = static_cast<int>(*c);
        b.movable = r.Bool("movable");
        b.source = r.Str("source");
        ds.bridges.push_back(std::move(b));
      } else if (t.table == "ref_ports") {
        Port p;
        p.id = r.Str("id");
        p.kind = r.Str("kind");
        p.name = r.Str("name");
        p.waterway_id = r.Str("waterway_id");
        p.country = r.Str("country");
        p.commune = r.Str("commune");
        p.locode = r.Str("locode");
        p.isrs = r.Str("isrs");
        p.position = r.Position();
        p.pk_km = r.Num("pk_km");
        p.source_label = r.Str("source_label");
        p.source = r.Str("source");
        ds.ports.push_back(std::move(p));
      } else if (t.table == "ref_gauging_stations") {
        ds.stations.push_back({r.Str("id"), r.Str("code"), r.Str("name"), r.Str("waterway_id"),
                               r.Position(), r.Str("measures"), r.Str("provider"), r.Str("source")});
      } else if (t.table == "ref_hs_codes") {
        ds.hs_codes.push_back({r.Str("code"), r.Str("nst_code"), r.Str("name_fr"), r.Str("source")});
      } else if (t.table == "ref_adn_entries") {
        ds.adn.push_back({r.Str("code"), r.Str("un_number"), r.Str("proper_shipping_name_fr"),
                          r.Str("hazard_class"), r.Str("packing_group"),
                          static_cast<int>(r.Num("hazard_cones").value_or(0)), r.Str("notes"),
                          r.Str("source")});
      } else if (t.table == "ref_inland_ship_types") {
        ds.ship_types.push_back({r.Str("code"), r.Str("name_fr"), r.Str("name_en"), r.Str("name_nl"),
                                 r.Str("name_de"), r.Str("source")});
      } else if (t.table == kLockGatesTable) {
        const auto lat_a = r.Num("gate_a_lat"), lng_a = r.Num("gate_a_lng");
        const auto lat_b = r.Num("gate_b_lat"), lng_b = r.Num("gate_b_lng");
        // The gates are attached to locks read before, so `ref_locks` must precede this table in
        // `tables`. A row whose lock is unknown, or that lacks one of its four coordinates,
        // changes nothing.
        for (auto& l : ds.locks)
          if (l.id == r.Str("lock_id") && lat_a && lng_a && lat_b && lng_b) {
            l.gate_a = LonLat{*lng_a, *lat_a};
            l.gate_b = LonLat{*lng_b, *lat_b};
          }
      } else if (t.table == "ref_locodes") {
        Locode l{r.Str("code"), r.Str("country"), r.Str("name"), r.Str("subdivision"),
                 r.Str("functions"), std::nullopt, r.Str("source")};
        // Without this test a NULL pair would become the position 0, 0.
        if (r.Num("latitude") && r.Num("longitude")) l.position = r.Position();
        ds.locodes.push_back(std::move(l));
      }
    }
  }
  return ds;
}

// Gives a script that empties the tables and fills them again. It holds only DELETE and INSERT
// statements, so whoever runs it decides on the transaction. Table and column names are written as
// they are, without quoting.
std::string TablesToSql(const std::vector<TableRows>& tables) {
  auto literal = [](const Cell& c) -> std::string {
    if (std::holds_alternative<std::monostate>(c)) return "NULL";
    if (auto* i = std::get_if<std::int64_t>(&c)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&c)) return Number(*d);
    if (auto* b = std::get_if<bool>(&c)) return *b ? "TRUE" : "FALSE";
    std::string out = "'";
    for (char ch : std::get<std::string>(c)) {
      // A quote inside the text is doubled: L'Isle becomes 'L''Isle'.
      if (ch == '\'') out += '\'';
      out += ch;
    }
    return out + "'";
  };
  std::string sql;
  // Emptied in reverse order, so rows that name a row of an earlier table, as gates name locks and
  // locks name waterways, go before the rows they name. The inserts then run forwards.
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) sql += "DELETE FROM " + it->table + ";\n";
  for (const TableRows& t : tables) {
    std::string head = "INSERT INTO " + t.table + " (";
    for (std::size_t i = 0; i < t.columns.size(); ++i) head += (i ? ", " : "") + t.columns[i];
    head += ") VALUES\n";
    // At most 50 rows go into one INSERT, which bounds the length of a statement: 120 rows give
    // three, of 50, 50 and 20. A table without rows gets no INSERT, since VALUES with nothing
    // after it is not valid SQL.
    for (std::size_t start = 0; start < t.rows.size(); start += 50) {
      sql += head;
      for (std::size_t r = start; r < t.rows.size() && r < start + 50; ++r) {
        sql += r == start ? "(" : ",\n(";
        for (std::size_t i = 0; i < t.rows[r].size(); ++i) sql += (i ? ", " : "") + literal(t.rows[r][i]);
        sql += ")";
      }
      sql += ";\n";
    }
  }
  return sql;
}

}  // namespace halovarde::reference
