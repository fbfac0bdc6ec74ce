#include "reference/reference_routes.h"

#include "reference/handlers.h"
#include "reference/reference_service.h"

namespace halovarde::reference {

void RegisterReferenceRoutes(http::Router& router, Services& services) {
  {
    auto conn = services.database->Acquire();
    ReloadNetwork(*conn);
  }
  const std::pair<const char*, http::Handler> routes[] = {
      {"/api/places", handlers::Places},
      {"/api/euris/ports", handlers::EurisPorts},
      {"/api/euris/locks", handlers::EurisLocks},
      {"/api/locks", handlers::Locks},
      {"/api/locks/nearby", handlers::LocksNearby},
      {"/api/locks/{id}", handlers::LockDetails},
      {"/api/srs/hscode/search", handlers::HsCodes},
      {"/api/srs/shiptype/inland", handlers::ShipTypes},
      {"/api/nomenclatures/adn/search", handlers::Adn},
      {"/api/isrs/search", handlers::IsrsSearch},
      {"/api/locode/{code}", handlers::LocodeLookup},
      {"/api/ienc/nearest-pk", handlers::NearestPk},
      {"/api/ienc/bridges", handlers::Bridges},
      {"/api/ienc/distance-marks", handlers::DistanceMarks},
      {"/api/vigie/nearest-place", handlers::NearestPlace},
      {"/api/berths", handlers::Berths},
      {"/api/reference/route", handlers::PlanRoute},
  };
  for (const auto& [path, handler] : routes)
    router.Add({.method = "GET", .path = path, .auth = http::Auth::kMember, .permission = "", .handler = handler});
}

}  // namespace halovarde::reference
