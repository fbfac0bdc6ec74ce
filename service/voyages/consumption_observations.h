// The fleet's consumption observations, told by the voyages: each completed voyage of a boat with
// what its start and end readings measured. The App plugs it into the fleet's ports.
//
//   engine hours   end − start of the voyage's main hour-meter, else the longest run of one
//                  engine between its own start and end readings;
//   actual litres  start − end of the tank gauge (one fuel measurement), when the level went down;
//   mean speed     the planned route's length over the engine hours, in knots (1 kn = 1.852 km/h),
//                  unknown without a route or engine hours.
#pragma once
#include <string>
#include <vector>

#include "fleet/providers.h"
#include "voyages/store.h"

namespace halovarde::voyages {

// One completed voyage as the fleet's consumption model reads it.
fleet::VoyageObservation ObservationOf(const store::ClosedVoyageMeasures& voyage);

class VoyageConsumptionObservations : public fleet::ConsumptionObservations {
 public:
  std::vector<fleet::VoyageObservation> ClosedVoyages(db::Connection& conn, const std::string& organization_id,
                                                      const std::string& boat_id, int limit) override;
};

}  // namespace halovarde::voyages
