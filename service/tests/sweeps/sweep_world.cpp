/*
 * Sets up two organisations in a running TestService and gives organisation A the records that
 * route sweeps then try to reach, change or break. MakeFixtures walks an ordered table: a plain
 * entry posts a body built by ValidBody from the route's own field declarations, a special one
 * runs a function. The ids obtained go into one map that FillPath, ValidValue and later fixtures
 * read, so an entry must come after those whose ids it needs. A fixture refused or left without an
 * id is noted as text for the test to check. Checksum lets a test compare the database before and
 * after a call.
 */
#include "sweeps/sweep_world.h"

#include <boost/json.hpp>

#include <algorithm>
#include <functional>

#include "core/clock.h"
#include "core/ids.h"
#include "core/storage/file_types.h"
#include "fleet/providers.h"
#include "org/permissions.h"
#include "org/users.h"

namespace halovarde::testing {
namespace json = boost::json;
using Type = http::BodyField::Type;

namespace {

// A one-pixel PNG.
const char* const kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// Starts at index 1 to skip the leading slash, so "/api/boats" gives "api" and "boats". A path
// without that slash would lose its first character. A trailing slash adds an empty last segment,
// and an empty path gives none.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 1;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The size test keeps "{}" a literal segment, since it holds no parameter name.
bool IsParam(const std::string& segment) { return segment.size() > 2 && segment.front() == '{' && segment.back() == '}'; }

// Anything but a string becomes "", which the fixtures treat as no id obtained.
std::string Str(const json::value& v) { return v.is_string() ? std::string(v.as_string()) : ""; }

// The stock catalogue holds one item, of organisation A.
class OneItemCatalog final : public fleet::ItemCatalog {
 public:
  explicit OneItemCatalog(std::string org) : org_(std::move(org)) {}
  std::optional<fleet::StockItem> Find(db::Connection&, const std::string& organization_id,
                                       const std::string& item_id) override {
    // Organisation B asking for A's item gets the same empty answer as for an item that does not
    // exist.
    if (organization_id != org_ || item_id != kItem) return std::nullopt;
    return fleet::StockItem{kItem, "REF-1", "Filtre à huile", 3, "pièce"};
  }
  static constexpr const char* kItem = "item-filtre-huile";

 private:
  std::string org_;
};

// How organisation A's record of each kind is made, in order (later kinds use earlier ones).
// `create` posts the valid body of that route and answers the member `id_member`.
struct Fixture {
  std::string kind;
  std::string method, pattern;  // the route that creates it ("" for a special fixture)
  // Read from the top level of the route's answer; the lookup throws if the answer lacks it.
  std::string id_member = "id";
  // When set, it replaces the route call altogether. It returns the id, or "" to have the fixture
  // reported as failed.
  std::function<std::string(SweepWorld&)> special;
};

std::string Upload(SweepWorld& w, const std::string& member) {
  auto res = w.Call("POST", "/api/uploads/photo-base64",
                    json::serialize(json::object{{"filename", "photo.png"}, {"mime", "image/png"}, {"dataBase64", kPng}}),
                    w.token_a());
  if (res.status != 201 && res.status != 200) return "";
  std::string value = Str(res.Json().at(member));
  // Keeps what follows the last slash, the part that fills the path parameter.
  if (member == "url") return value.substr(value.rfind('/') + 1);
  return value.rfind("local://", 0) == 0 ? value.substr(8) : value;
}

std::string BoatPhoto(SweepWorld& w) {
  if (!w.ids().count("boats")) return "";
  std::string bytes;
  storage::DecodeBase64(kPng, 1024, bytes);
  std::string body = "--B0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"pont.png\"\r\n"
                     "Content-Type: image/png\r\n\r\n" + bytes + "\r\n--B0undary--\r\n";
  Headers h = w.svc().Auth(w.token_a());
  h.emplace_back("Content-Type", "multipart/form-data; boundary=B0undary");
  // Sent through the client rather than Call, which would label the body as JSON. The boundary in
  // the header must match the "--B0undary" delimiters in the body.
  auto res = w.svc().client().Send("POST", "/api/boats/" + w.ids().at("boats") + "/photos", body, h);
  return res.status == 201 ? Str(res.Json().at("id")) : "";
}

// A member of organisation A who never signs in (crew put aboard, added to the logbook).
std::string CrewMember(SweepWorld& w, const std::string& first_name) {
  // Written straight to the database, not through a route. The commit comes before the id is
  // handed out, because later fixtures send that id to the service over HTTP.
  auto conn = w.svc().app().database().Acquire();
  db::Transaction tx(*conn, true);
  auto id = org::CreateUser(*conn, {.organization_id = w.org_a(), .first_name = first_name, .last_name = "Essai",
                                    .role = "matelot", .can_login = false});
  tx.Commit();
  return id;
}

// The crew session open on organisation A's boat since two hours, with a captain and a member.
std::string OpenCrewSession(SweepWorld& w) {
  const auto& ids = w.ids();
  if (!ids.count("boats") || !ids.count("captains") || !ids.count("members")) return "";
  json::object body{{"member_user_ids", json::array{json::string(ids.at("captains")), json::string(ids.at("members"))}},
                    {"captain_user_id", ids.at("captains")},
                    {"started_at", FormatIso(Now() - std::chrono::hours(2))}};
  auto res = w.Call("POST", "/api/boats/" + ids.at("boats") + "/crew-session", json::serialize(body), w.token_a());
  return res.status / 100 == 2 ? Str(res.Json().at("id")) : "";
}

// A member's pause in that session.
std::string CrewPause(SweepWorld& w) {
  const auto& ids = w.ids();
  // Checking the session is enough: its id exists only if the boat and the member did, and ids are
  // replaced but not erased.
  if (!ids.count("crew-session")) return "";
  auto res = w.Call("POST", "/api/boats/" + ids.at("boats") + "/crew-session/pauses",
                    json::serialize(json::object{{"member_user_id", ids.at("members")}}), w.token_a());
  return res.status == 201 ? Str(res.Json().at("id")) : "";
}

// A line of the logbook day for the newcomer (the member stays free to be added).
std::string LogbookCrewLine(SweepWorld& w) {
  const auto& ids = w.ids();
  if (!ids.count("logbook-entries") || !ids.count("newcomers")) return "";
  auto res = w.Call("POST", "/api/logbook-entries/" + ids.at("logbook-entries") + "/crew",
                    json::serialize(json::object{{"user_id", ids.at("newcomers")}, {"crew_function", "matelot"}}),
                    w.token_a());
  if (res.status != 201) return "";
  auto day = res.Json();
  // The answer is read as the whole day with its crew list, so the new line is picked out by the
  // newcomer's user id.
  for (const auto& line : day.at("crew").as_array())
    if (Str(line.at("user_id")) == ids.at("newcomers")) return Str(line.at("id"));
  return "";
}

// A kind is spelled as the literal path segment before a parameter, or as a body field's id_kind,
// because FillPath and ValidValue look ids up by that word. So "logbook-regulatory" holds a date:
// the logbook-entries route becomes /api/boats/<boat id>/logbook-regulatory/2026-01-15.
const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> kFixtures = {
      {.kind = "boats", .method = "POST", .pattern = "/api/boats"},
      {.kind = "engines", .method = "POST", .pattern = "/api/boats/{id}/engines"},
      {.kind = "equipments", .method = "POST", .pattern = "/api/boats/{id}/equipments"},
      {.kind = "photos", .special = BoatPhoto},
      {.kind = "ingest-keys", .method = "POST", .pattern = "/api/boats/{id}/ingest-keys"},
      {.kind = "oil-waste-deliveries", .method = "POST", .pattern = "/api/oil-waste-deliveries"},
      {.kind = "partners", .method = "POST", .pattern = "/api/partners"},
      {.kind = "voyages", .method = "POST", .pattern = "/api/voyages"},
      {.kind = "stops", .method = "POST", .pattern = "/api/voyages/{id}/stops"},
      {.kind = "planned-locks", .method = "POST", .pattern = "/api/voyages/{id}/planned-locks"},
      // A journal event needs a started voyage, which the voyage routes' sweeps must not find: the
      // id is chosen here, as the client chooses it, and recorded by the event writes' preparation.
      {.kind = "events", .special = [](SweepWorld&) { return NewUuid(); }},
      {.kind = "poll", .method = "POST", .pattern = "/api/boats/lookup/start", .id_member = "pending_id"},
      {.kind = "file", .special = [](SweepWorld& w) { return Upload(w, "url"); }},
      {.kind = "local", .special = [](SweepWorld& w) { return Upload(w, "local_url"); }},
      {.kind = "compatible-items", .special = [](SweepWorld&) { return std::string(OneItemCatalog::kItem); }},
      // Crew and logbook: three members (a captain, one aboard, one free), the boat's open
      // session and a pause in it, a past logbook day (its date is the kind of the day's path)
      // and a line of it.
      {.kind = "captains", .special = [](SweepWorld& w) { return CrewMember(w, "Capitaine"); }},
      {.kind = "members", .special = [](SweepWorld& w) { return CrewMember(w, "Matelot"); }},
      {.kind = "newcomers", .special = [](SweepWorld& w) { return CrewMember(w, "Relève"); }},
      {.kind = "crew-session", .special = OpenCrewSession},
      {.kind = "pauses", .special = CrewPause},
      {.kind = "logbook-regulatory", .special = [](SweepWorld&) { return std::string("2026-01-15"); }},
      {.kind = "logbook-entries", .method = "POST", .pattern = "/api/boats/{boatId}/logbook-regulatory/{date}"},
      {.kind = "logbook-crew", .special = LogbookCrewLine},
  };
  return kFixtures;
}

}  // namespace

// Pairs each parameter with the literal segment before it and its position after that segment.
// "/api/voyages/{id}/events/{eventId}" gives id under voyages and eventId under events, both at
// index 0; two parameters in a row get 0 and 1.
std::vector<PathParam> PathParams(const std::string& pattern) {
  std::vector<PathParam> out;
  std::string kind;
  int index = 0;
  for (const auto& segment : Split(pattern)) {
    if (!IsParam(segment)) {
      kind = segment;
      index = 0;
      continue;
    }
    out.push_back({segment.substr(1, segment.size() - 2), kind, index++});
  }
  return out;
}

// Stops at the first kind without an id, naming it in `missing` when the caller passed a pointer.
// Ids are inserted as they are, with no percent-encoding.
std::optional<std::string> FillPath(const std::string& pattern, const std::map<std::string, std::string>& ids,
                                    std::string* missing) {
  std::string out;
  std::string kind;
  int index = 0;
  for (const auto& segment : Split(pattern)) {
    out += "/";
    if (!IsParam(segment)) {
      out += segment;
      kind = segment;
      index = 0;
      continue;
    }
    auto it = ids.find(kind);
    if (it == ids.end()) {
      if (missing) *missing = kind;
      return std::nullopt;
    }
    // A kind spread over several segments ("photo/<key>.png"): one part each, "x" past its end.
    auto parts = Split("/" + it->second);
    // For a kind holding "photo/k.png", two successive parameters receive "photo" and "k.png". An
    // id without a slash has a single part, so a second parameter in a row gets "x".
    out += index < static_cast<int>(parts.size()) ? parts[index] : "x";
    ++index;
  }
  return out;
}

// Read from the catalogue, so a permission added there is held without a change here. The set is
// the caller's own copy, from which codes may be removed.
std::set<std::string> AllPermissions() {
  std::set<std::string> out;
  for (const auto& p : org::PermissionCatalogue()) out.insert(p.code);
  return out;
}

// The organisations and tokens must exist before MakeFixtures, whose calls use token A.
// Organisation B gets no fixtures, so the ids in the map belong to A's side.
SweepWorld::SweepWorld(TestService& svc) : svc_(svc) {
  org_a_ = svc_.CreateOrganization("Armement A");
  org_b_ = svc_.CreateOrganization("Armement B");
  token_a_ = svc_.TokenFor(org_a_, AllPermissions());
  token_b_ = svc_.TokenFor(org_b_, AllPermissions());
  svc_.app().ports().fleet.items = std::make_shared<OneItemCatalog>(org_a_);
  MakeFixtures();
}

// Makes a whole new set of records beside the old ones, for use after an accepted write has
// changed or removed some. The ids are not cleared: a fixture that fails this time keeps its
// former id, but its failure is recorded.
void SweepWorld::Refresh() {
  failures_.clear();
  MakeFixtures();
}

void SweepWorld::MakeFixtures() {
  for (const auto& f : Fixtures()) {
    std::string id;
    if (f.special) {
      id = f.special(*this);
    } else {
      const http::Route* route = nullptr;
      for (const auto& r : routes())
        if (r.method == f.method && r.path == f.pattern) route = &r;
      if (!route) {
        // A renamed or removed route shows up here as a fixture failure, and the remaining
        // fixtures are still tried.
        failures_ += "fixture " + f.kind + ": no route " + f.method + " " + f.pattern + "\n";
        continue;
      }
      auto target = FillPath(route->path, ids_);
      std::string body = json::serialize(ValidBody(*route));
      // If an earlier fixture is missing, the unfilled pattern is sent instead, so the answer
      // lands in the failure text rather than stopping the run.
      auto res = Call(route->method, target.value_or(route->path), body, token_a_);
      if (res.status == 200 || res.status == 201) id = Str(res.Json().as_object().at(f.id_member));
      else failures_ += "fixture " + f.kind + ": " + body + " → " + std::to_string(res.status) + " " + res.body + "\n";
    }
    if (!id.empty()) ids_[f.kind] = id;
    else if (failures_.find("fixture " + f.kind) == std::string::npos) failures_ += "fixture " + f.kind + " gave no id\n";
  }
}

// A declared example wins over a generated value. No value is returned for an id kind that has no
// record yet, nor for a field of type kAny without an example.
std::optional<json::value> SweepWorld::ValidValue(const http::BodyField& f) {
  if (f.example) return *f.example;
  // Numbers the generated texts so that two records made from the same declaration differ.
  ++counter_;
  switch (f.type) {
    case Type::kText: {
      if (!f.choices.empty()) return json::value(f.choices.front());
      std::string text = "Essai " + std::to_string(counter_);
      // Cuts from the front to keep the number: with a limit of 5, "Essai 12" becomes "ai 12". A
      // max_length of 0 means no limit.
      if (f.max_length && text.size() > f.max_length) text = text.substr(text.size() - f.max_length);
      return json::value(text);
    }
    case Type::kInteger:
    case Type::kNumber: {
      // Starts from 1 and moves only as far as the bounds demand: a minimum of 10 gives 10, a
      // range of -5 to 0 gives 0.
      double v = 1;
      if (f.min && v < *f.min) v = *f.min;
      if (f.max && v > *f.max) v = *f.max;
      return f.type == Type::kInteger ? json::value(static_cast<std::int64_t>(v)) : json::value(v);
    }
    case Type::kBoolean: return json::value(true);
    case Type::kTimestamp: return json::value(FormatIso(Now() - std::chrono::hours(1)));
    // The first ten characters of the ISO form are the date, as in "2026-01-15".
    case Type::kDate: return json::value(FormatIso(Now()).substr(0, 10));
    case Type::kId: {
      auto it = ids_.find(f.id_kind);
      if (it == ids_.end()) return std::nullopt;
      return json::value(it->second);
    }
    case Type::kArray: return json::value(json::array{});
    case Type::kObject: return json::value(json::object{});
    case Type::kAny: return std::nullopt;
  }
  return std::nullopt;
}

// Holds required fields only. A field for which ValidValue has nothing is left out, so the
// service's refusal reveals it. Two calls for one route can differ in their numbered texts.
json::object SweepWorld::ValidBody(const http::Route& route) {
  json::object body;
  for (const auto& f : route.body.fields)
    if (f.required)
      if (auto v = ValidValue(f)) body[f.name] = *v;
  return body;
}

// Gives one digest per table, meant for comparison within the same run. Tables are listed from the
// live database, so one added by a later migration is covered too.
std::map<std::string, std::size_t> SweepWorld::Checksum() {
  auto conn = svc_.app().database().Acquire();
  auto tables = svc_.on_postgres()
                    ? conn->Query("SELECT tablename AS name FROM pg_tables WHERE schemaname = current_schema()")
                    : conn->Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  std::map<std::string, std::size_t> out;
  for (const auto& t : tables.rows) {
    std::string name = t["name"].AsString();
    // The waterway reference is loaded once and read only; the migrations' own bookkeeping.
    if (name.rfind("ref_", 0) == 0 || name == "schema_migrations") continue;
    // The table names come from the database's own catalogue.
    std::vector<std::string> rows;
    for (const auto& r : conn->Query("SELECT * FROM " + name).rows) rows.push_back(json::serialize(r.ToJson()));
    // A SELECT without ORDER BY promises no row order; sorting keeps the digest the same when only
    // the order differs.
    std::sort(rows.begin(), rows.end());
    std::string all;
    for (const auto& r : rows) all += r + "\n";
    out[name] = std::hash<std::string>{}(all);
  }
  return out;
}

// An empty token sends no Authorization header, and an empty body no Content-Type.
HttpResult SweepWorld::Call(const std::string& method, const std::string& target, const std::string& body,
                            const std::string& token) {
  Headers h;
  if (!token.empty()) h = svc_.Auth(token);
  if (!body.empty()) h.emplace_back("Content-Type", "application/json");
  return svc_.client().Send(method, target, body, h);
}

// Accepts {"error": {"code": "x", "message": "y"}} with both texts non-empty; further members are
// allowed and the status is not looked at. Parsing with an error code makes a body that is not
// JSON answer false instead of throwing.
bool IsErrorEnvelope(const HttpResult& res) {
  boost::system::error_code ec;
  auto v = json::parse(res.body, ec);
  if (ec || !v.is_object()) return false;
  const auto* error = v.as_object().if_contains("error");
  if (!error || !error->is_object()) return false;
  const auto* code = error->as_object().if_contains("code");
  const auto* message = error->as_object().if_contains("message");
  return code && code->is_string() && !code->as_string().empty() && message && message->is_string() &&
         !message->as_string().empty();
}

}  // namespace halovarde::testing
