/*
 * Gathers the subsystem's two groups of routes; the release routes also receive the catalogue
 * folder.
 */
#include "machine/module.h"

#include "machine/releases.h"
#include "machine/remote_support.h"

namespace halovarde::machine {

void MachineModule::RegisterRoutes(http::Router& router) {
  RegisterRemoteSupportRoutes(router);
  RegisterReleaseRoutes(router, releases_dir_);
}

}  // namespace halovarde::machine
