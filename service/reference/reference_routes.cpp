/*
 * Registers the GET endpoints of the reference in two batches: handlers that need the request and
 * context alone, then handlers that also work on the network. ReferenceRead gives every route the
 * same access rule, so a path added to either table gets it too. The second batch is wrapped in
 * lambdas that fit the router's two-argument handler type and keep a reference to the
 * NetworkHolder, which must therefore outlive the router.
 */
#include "reference/reference_routes.h"

#include "reference/handlers.h"
#include "reference/reference_service.h"

namespace halovarde::reference {

namespace {
// The reference serves the voyages' planning and the fleet's forms: a member who sees either may
// read it. Its rows belong to no organisation.
http::Route ReferenceRead(std::string path, http::Handler handler) {
  return {.method = "GET",
          .path = std::move(path),
          .auth = http::Auth::kMember,
          .permission = http::Permission::AnyOf({"voyage:view", "boat:view"}),
          .handler = std::move(handler),
          .shared = true};
}
}  // namespace

void RegisterReferenceRoutes(http::Router& router, NetworkHolder& network) {
  const std::pair<const char*, http::Handler> routes[] = {
      {"/api/places", handlers::Places},
      {"/api/euris/ports", handlers::EurisPorts},
      {"/api/euris/locks", handlers::EurisLocks},
      {"/api/locks", handlers::Locks},
      {"/api/srs/hscode/search", handlers::HsCodes},
      {"/api/srs/shiptype/inland", handlers::ShipTypes},
      {"/api/nomenclatures/adn/search", handlers::Adn},
      {"/api/isrs/search", handlers::IsrsSearch},
      {"/api/locode/{code}", handlers::LocodeLookup},
      {"/api/berths", handlers::Berths},
  };
  for (const auto& [path, handler] : routes)
    router.Add(ReferenceRead(path, handler));
  // The look-ups in the network in force.
  using NetworkHandler = http::Response (*)(http::Request&, Context&, NetworkHolder&);
  // "/api/locks/nearby" also fits the pattern "/api/locks/{id}", so the fixed path stands first.
  const std::pair<const char*, NetworkHandler> network_routes[] = {
      {"/api/locks/nearby", handlers::LocksNearby},
      {"/api/locks/{id}", handlers::LockDetails},
      {"/api/ienc/nearest-pk", handlers::NearestPk},
      {"/api/ienc/bridges", handlers::Bridges},
      {"/api/ienc/distance-marks", handlers::DistanceMarks},
      {"/api/vigie/nearest-place", handlers::NearestPlace},
      {"/api/reference/route", handlers::PlanRoute},
  };
  // The handler pointer is captured by value, as the loop variable ends with its iteration. The
  // holder is captured by reference, so a request made after a Reload sees the new network and not
  // the one of registration time.
  for (const auto& [path, handler] : network_routes)
    router.Add(ReferenceRead(path, [handler, &network](http::Request& req, Context& ctx) { return handler(req, ctx, network); }));
}

}  // namespace halovarde::reference
