// The waterway reference dataset as plain records: the network (waterways with their axis and
// kilometre points, locks, bridges, ports and berths, gauging stations) and the nomenclatures
// searched by the screens. Every record keeps the source of its figures.
#pragma once
#include "reference/geo.h"

#include <optional>
#include <string>
#include <vector>

namespace halovarde::reference {

// A known kilometre point on a waterway's axis: `along_m` metres from the first vertex.
struct KmAnchor {
  double along_m = 0;
  double km = 0;
};

struct Waterway {
  std::string id;  // stable code, e.g. "FR-SEINE-AVAL"
  std::string name;
  std::string country;     // ISO 3166 alpha-2
  std::string cemt_class;  // "I" … "VII"
  std::optional<double> max_length_m, max_beam_m, max_draught_m, max_air_draught_m;
  std::optional<double> speed_kmh;  // overrides the speed model of the class
  std::vector<LonLat> axis;
  // Kilometre points: explicit anchors (from vertex kilometres, kilometre-point layers or
  // locks), else the start and end kilometres spread along the axis.
  std::optional<double> km_start, km_end;
  std::vector<KmAnchor> km_anchors;
  std::string source;
};

struct Chamber {
  double length_m = 0;
  double width_m = 0;
};

struct Lock {
  std::string id;  // UUID, derived from the ISRS code (or the name) when the file has none
  std::string isrs;
  std::string name;
  std::string waterway_id;
  std::string country;
  std::string commune;
  LonLat position;
  std::optional<double> pk_km;
  std::string lock_type = "ecluse";  // "ecluse", "ascenseur", "plan_incline"
  std::vector<Chamber> chambers;
  std::optional<double> length_max_m, width_max_m, draught_max_m, fall_m;
  std::string manager, vhf_channel, phone;
  std::string hours_pattern;  // opening-hours pattern, e.g. "24/7" or "Mo-Sa 07:00-19:00"
  // The chamber's two gates where their positions are known (the axis between them is the
  // chamber's); both or neither.
  std::optional<LonLat> gate_a, gate_b;
  std::string source;
};

struct Bridge {
  std::string id;
  std::string name;
  std::string waterway_id;
  LonLat position;
  std::optional<double> pk_km;
  std::optional<int> clearance_cm;  // clear height above the reference water level
  bool movable = false;             // a lifting or swing bridge sets no height limit
  std::string source;
};

struct Port {
  std::string id;
  std::string kind = "port";  // "port" or "berth"
  std::string name;
  std::string waterway_id;
  std::string country;
  std::string commune;
  std::string locode;  // UN/LOCODE, five letters
  std::string isrs;
  LonLat position;
  std::optional<double> pk_km;
  std::string source_label;  // e.g. "Quai officiel (VNF)"
  std::string source;
};

struct GaugingStation {
  std::string id;
  std::string code;  // the provider's station code
  std::string name;
  std::string waterway_id;
  LonLat position;
  std::string measures;  // "level", "discharge" or "level,discharge"
  std::string provider;
  std::string source;
};

struct HsCode {
  std::string code, nst_code, name_fr, source;
};

struct AdnEntry {
  std::string code;  // entry key, e.g. "1202-III"
  std::string un_number, proper_shipping_name_fr, hazard_class, packing_group;
  int hazard_cones = 0;
  std::string notes, source;
};

struct ShipType {
  std::string code, name_fr, name_en, name_nl, name_de, source;
};

struct Locode {
  std::string code;  // five letters: country and place
  std::string country, name, subdivision, functions;
  std::optional<LonLat> position;
  std::string source;
};

struct Dataset {
  std::string name;
  std::string version;
  std::string description;
  double snap_tolerance_m = 50;  // endpoints closer than this meet
  std::vector<Waterway> waterways;
  std::vector<Lock> locks;
  std::vector<Bridge> bridges;
  std::vector<Port> ports;
  std::vector<GaugingStation> stations;
  std::vector<HsCode> hs_codes;
  std::vector<AdnEntry> adn;
  std::vector<ShipType> ship_types;
  std::vector<Locode> locodes;
};

}  // namespace halovarde::reference
