// The journal's part of the demo data set: a day of journal on the running voyage (locks,
// loading, a night's mooring, an incident with a photo) and, on the latest completed voyage, its
// journal of locks and a tracking link shared with the customer.
#include "journal/demo.h"

#include <boost/json.hpp>

#include <chrono>

#include "core/clock.h"
#include "core/ids.h"
#include "core/storage/file_store.h"
#include "core/storage/file_types.h"
#include "demo/ids.h"
#include "journal/journal.h"
#include "journal/store.h"
#include "voyages/voyages.h"

namespace halovarde::journal {
namespace json = boost::json;
using demo::kShipownerId;

namespace {

// A 96 × 64 picture of a boat on the water (PNG).
constexpr char kIncidentPhoto[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x60\x00\x00\x00\x40"
    "\x08\x02\x00\x00\x00\x6a\x56\xe5\x59\x00\x00\x00\x88\x49\x44\x41\x54\x78\xda\xed\xd0\x31\x0d\xc0"
    "\x20\x14\x40\x41\xe4\x20\x82\x99\x99\xb9\x9a\x98\x2b\xa7\x33\x4a\xd0\x51\x07\x5d\x7e\x52\x08\xb9"
    "\xe4\x19\x78\x97\xee\x67\xea\xa3\x84\x00\x10\x20\x40\x80\x00\x01\x02\x04\x48\x80\x00\x01\x02\x04"
    "\x08\x10\x20\x40\x02\x04\x08\x10\x20\x40\x80\x00\x01\x12\x20\x40\x41\xa0\x7c\xf5\x48\xa3\xe4\xfd"
    "\x8b\x0c\x02\x02\xb4\x16\xa8\xd6\xb6\x7f\x80\x00\x01\x02\x04\x08\x10\x20\x40\x80\xfe\x07\x3a\x3e"
    "\x40\x80\x00\x01\x02\x04\x08\x10\x20\x40\x02\x04\x08\x10\x20\x40\x80\x00\x01\x12\x20\x40\x80\x00"
    "\x01\x02\x74\x44\x2f\x87\xe0\x52\xd4\x85\xec\x7c\xf3\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
    "\x82";

// One line of a demo journal, placed relative to the voyage's start so that the same script fits
// whatever date the voyage was seeded with.
struct DemoEvent {
  // Decimal hours: 18.75 is 18 h 45 min after the departure.
  double hours;  // after the departure
  const char* type;
  int lock;      // index into the planned locks, -1 for none
  // Extra columns for this event; SeedEvents adds the lock's own columns to a copy of them.
  store::ColumnValues columns;
};

// Turns the script into stored events on an existing voyage: the voyage row is dereferenced
// without a check, so the id must come from a lookup that found it. Instants are counted from the
// actual departure, and lock numbers are resolved against the locks planned for this voyage.
void SeedEvents(db::Connection& conn, const reference::Network& net, const std::string& voyage_id,
                const std::vector<DemoEvent>& events) {
  auto voyage = voyages::FindVoyageRow(conn, kShipownerId, voyage_id);
  auto departure = ParseIso((*voyage)["departure_actual_at"].AsString());
  // Without a readable departure there is no origin for the hours, so nothing is seeded.
  if (!departure) return;
  auto locks = LockStates(conn, kShipownerId, net, voyage_id);
  for (const auto& e : events) {
    store::ColumnValues columns = e.columns;
    if (e.lock >= 0) {
      // A route with fewer locks than the script expects loses those events and keeps the others.
      if (e.lock >= static_cast<int>(locks.size())) continue;
      const auto& lock = locks[e.lock];
      // A planned lock may have no match in the reference network; the event then carries its name
      // alone.
      if (lock.reference) columns.emplace_back("lock_id", lock.reference->id);
      columns.emplace_back("lock_name", lock.planned.name);
    }
    // The cast drops any fraction of a minute: 18.75 hours become 1125 minutes.
    auto at = *departure + std::chrono::minutes(static_cast<int>(e.hours * 60));
    store::InsertEvent(conn, {.id = NewUuid(),
                              .org = kShipownerId,
                              .voyage_id = voyage_id,
                              .type = e.type,
                              .at = FormatIso(at),
                              .columns = std::move(columns),
                              .created_by = "",
                              .created_by_name = "Capitaine de démonstration"});
  }
}

// Start and end events do not count, so a voyage holding only those is still seen as lacking its
// journal. This is what keeps SeedDemoJournal from adding the same events twice.
bool HasBoatmanEvents(db::Connection& conn, const std::string& voyage_id) {
  for (const auto& e : OrderedEvents(conn, kShipownerId, voyage_id))
    if (e["event_type"].AsString() != "voyage_start" && e["event_type"].AsString() != "voyage_end") return true;
  return false;
}

}  // namespace

// The running and the completed voyage are handled separately: each is seeded when it exists and
// has no boatman's events yet. A second run therefore finds the events of the first and adds no
// events, photo or tracking link.
void SeedDemoJournal(DemoSeed& seed, storage::FileStore& files, const reference::Network& net,
                     const std::string& public_origin) {
  auto& conn = seed.conn;
  if (auto running = voyages::LatestVoyageId(conn, kShipownerId, demo::kBoatVaillantId, "in_progress");
      running && !HasBoatmanEvents(conn, *running)) {
    // The photo is stored before the events because the incident needs its URL. The length is
    // passed explicitly since the PNG contains NUL bytes; the minus one leaves out the literal's
    // final NUL.
    auto photo = files.StoreBytes(conn, {.organization_id = kShipownerId, .purpose = "photo", .original_name = "avarie-pompe.png"},
                                  std::string_view(kIncidentPhoto, sizeof kIncidentPhoto - 1),
                                  {.types = storage::PhotoTypes()});
    json::array photos{photo.url()};
    // Entries are in time order, and the third number of each is its lock's position on the route,
    // or -1. The night's stop runs from hour 9 to hour 17, and the incident starts one hour later.
    SeedEvents(conn, net, *running,
               {{0.1, "loading_start", -1, {}},
                {0.9, "loading_end", -1, {{"cargo_weight_tons", "2150"}, {"description", "[Chargement complet] · Blé tendre, cale 1 et 2"}}},
                {2, "lock_in", 0, {}},
                {2.4, "lock_out", 0, {}},
                {5.5, "lock_in", 1, {{"wait_minutes", 25}}},
                {5.9, "lock_out", 1, {}},
                {9, "mooring", -1, {{"mooring_reason", "arret_nuit"}, {"mooring_location", "Quai de Limay"},
                                    {"engine_hours", 38244.5}, {"fuel_tank_level_liters", 15900.0}}},
                {17, "mooring_end", -1, {}},
                {18, "incident", -1, {{"incident_type", "Avarie pompe de cale"}, {"incident_party", "us"},
                                      {"description", "Pompe remplacée par la pompe de secours."},
                                      {"photo_urls", json::serialize(photos)}}},
                {18.75, "incident_end", -1, {}},
                {20, "lock_passage", 2, {}},
                {22, "note", -1, {{"description", "Brume matinale, vitesse réduite."}}}});
  }
  if (auto completed = voyages::LatestVoyageId(conn, kShipownerId, demo::kBoatVaillantId, "completed");
      completed && !HasBoatmanEvents(conn, *completed)) {
    // This journal uses the single `lock_passage` event instead of the in and out pair, so the
    // demo shows both ways of recording a lock.
    SeedEvents(conn, net, *completed,
               {{1, "lock_passage", 0, {}}, {4, "lock_passage", 1, {}}, {8, "lock_passage", 2, {}},
                {30, "arrival", -1, {}}, {30.5, "unloading_start", -1, {}},
                {38, "unloading_end", -1, {{"cargo_weight_tons", "2400"}}}});
    // Token and expiry are made only when the journal is seeded, so an existing demo link is not
    // replaced.
    std::string token = RandomToken(16), now = seed.now;
    auto expires = ParseIso(now);
    // Only the hash of the token is stored here. The clear token appears in the report line below
    // and cannot be recovered from the stored hash later.
    store::InsertTrackingToken(conn, kShipownerId, *completed, Sha256Hex(token), "logistique@client-demo.example",
                               FormatIso(*expires + std::chrono::hours(24 * 30)), "");
    // Recorded apart from the token, with the same customer address, as a share made at the seed's
    // own `now`.
    store::RecordTrackingShare(conn, kShipownerId, *completed, "logistique@client-demo.example", "", now);
    seed.report << "Lien de suivi de démonstration : " << public_origin << "/suivi/" << token << "\n";
  }
}

}  // namespace halovarde::journal
