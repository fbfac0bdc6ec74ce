// The `Boat` record: the organisation's boats and barges, their validations, the MMSI / ENI
// identity rules and the fleet endpoints that other fleet modules build on.
//
//   GET    /api/boats[?include_barges=true&status=&boat_type=&search=]  boat:view   → {data, total}
//   GET    /api/boats/{id}                                              boat:view   → Boat
//   POST   /api/boats                                                   boat:create → 201 Boat
//   PATCH  /api/boats/{id}                                              boat:update → Boat
//   DELETE /api/boats/{id}                                              boat:delete → 204 (soft)
//
// Identity: an MMSI or ENI names at most one live boat of a fleet (409 ALREADY_IN_ORG, with the
// fleet's own boat) and is claimed by at most one active boat across organisations (409
// CLAIMED_BY_OTHER_ORG, naming only the field: nothing of the other organisation's boat). A sold
// or scrapped boat claims nothing outside its own fleet.
#pragma once
#include <boost/json/object.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/http/router.h"
#include "core/resource/resource.h"

namespace halovarde::fleet {

std::shared_ptr<const resource::Resource> BoatResource();

// The caller's organisation's live boat, as the API answers it; ApiError 404 otherwise.
boost::json::object RequireBoat(Context& ctx, const std::string& boat_id);

// A record of a boat-owned resource (engine, equipment…) of the caller's organisation whose boat
// is live; ApiError 404 otherwise.
boost::json::object RequireBoatRecord(Context& ctx, const resource::Resource& r, const std::string& id);

// List scope for a boat-owned resource served under "/api/boats/{id}/…": the route's boat only.
void ScopeToRouteBoat(const http::Request& req, std::string& where, db::Params& params);

struct IdentityConflict {
  std::string type;   // "already_in_org" | "claimed_by_other_org"
  std::string field;  // "mmsi" | "eni"
  // Only for "already_in_org" (the caller's own boat); never filled for another organisation.
  std::string boat_id, boat_name;
};

// Live boats holding these codes, other than `exclude_boat_id`: the caller's own (any status) and
// other organisations' active claims (when `check_claims`).
std::vector<IdentityConflict> FindIdentityConflicts(db::Connection& conn, const std::string& organization_id,
                                                    const std::optional<std::string>& mmsi,
                                                    const std::optional<std::string>& eni,
                                                    const std::string& exclude_boat_id, bool check_claims = true);

// Queues a "boat_changed" live event: {type, id: boat id, action, part}. `part` names what changed
// besides the record itself ("engines", "photos", "equipments", "oil_waste", "consumption"), or
// is empty for the record.
void PublishBoatChanged(Context& ctx, const std::string& boat_id, const std::string& action,
                        const std::string& part = "");

void RegisterBoatRoutes(http::Router& router);

}  // namespace halovarde::fleet
