// Locks: the name searches of the reference table, the locks near a position and one lock's
// details from the network in force.
#include <boost/json.hpp>

#include <cmath>

#include "core/http/api_error.h"
#include "reference/handlers.h"
#include "reference/query_params.h"
#include "reference/reference_service.h"
#include "reference/store.h"
#include "reference/to_json.h"

namespace halovarde::reference::handlers {
namespace json = boost::json;
using http::Request;
using http::Response;

// An empty search answers an empty list without querying the store, unlike Locks below, which
// passes the empty text on.
Response EurisLocks(Request& req, Context& ctx) {
  const TextSearch search = ReadTextSearch(req, "search", "limit", 15);
  json::array locks;
  if (!search.text.empty())
    for (const store::LockRow& l : store::SearchLocks(ctx.db(), search.text, search.limit))
      locks.push_back(json::object{{"locode", Nullable(l.isrs)},
                                   {"objectName", l.name},
                                   {"waterwayName", Nullable(l.waterway_name)},
                                   {"id", l.id}});
  return Response::Json(json::object{{"locks", std::move(locks)}});
}

// Without a search text, the first locks by name.
Response Locks(Request& req, Context& ctx) {
  const TextSearch search = ReadTextSearch(req, "search", "pageSize", 20);
  json::array data;
  for (const store::LockRow& l : store::SearchLocks(ctx.db(), search.text, search.limit))
    data.push_back(json::object{{"id", l.id},
                                {"name", l.name},
                                {"waterway", Nullable(l.waterway_name)},
                                {"isrs", Nullable(l.isrs)},
                                {"latitude", l.latitude},
                                {"longitude", l.longitude},
                                {"pk_km", l.pk_km ? json::value(*l.pk_km) : json::value(nullptr)}});
  return Response::List(std::move(data));
}

Response LocksNearby(Request& req, Context& ctx, NetworkHolder& network) {
  // All parameters are read before Check, so one answer can name every bad one, and the network is
  // not consulted until they pass.
  QueryParams q(req);
  const LonLat p = q.Position();
  // Given in kilometres, 15 by default, and turned into metres for the search: 15 becomes 15000.
  const double radius_km = q.Number("radius_km", 0.001, 50, false).value_or(15);
  const int limit = q.Limit("limit", 15, 50);
  q.Check();
  // The hits are indexes into this network's own dataset, so the search and the lookups below must
  // use the same `net`; fetching it again in between could pair an index with another dataset.
  const auto net = network.Fresh(ctx.db());
  json::array data;
  for (const IndexHit& h : net->LocksNear(p, radius_km * 1000, limit)) {
    const Lock& l = net->dataset().locks[h.item];
    data.push_back(json::object{{"id", l.id},
                                {"name", l.name},
                                {"waterway", net->WaterwayName(l.waterway_id)},
                                {"isrs", l.isrs.empty() ? json::value(nullptr) : json::value(l.isrs)},
                                {"distance_m", std::lround(h.distance_m)}});
  }
  return Response::List(std::move(data));
}

// The parameter may be a lock's id or its ISRS code, since FindLock accepts both; an unknown one
// answers not found. `lock` points into the dataset of `net`, which therefore has to be held until
// the JSON is built.
Response LockDetails(Request& req, Context& ctx, NetworkHolder& network) {
  const auto net = network.Fresh(ctx.db());
  const Lock* lock = net->FindLock(req.Param("id"));
  if (!lock) throw http::ApiError::NotFound();
  return Response::Json(LockToJson(*net, *lock));
}

}  // namespace halovarde::reference::handlers
