/*
 * Holds the one process-wide FleetProviders, built on the first call.
 */
#include "fleet/providers.h"

namespace halovarde::fleet {

FleetProviders& Providers() {
  static FleetProviders providers;
  return providers;
}

}  // namespace halovarde::fleet
