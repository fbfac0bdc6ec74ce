/*
 * Registers one public route that streams chart archives from the module's folder, taking the file
 * name from the request path and needing no database.
 */
#include "charts/module.h"

#include "charts/chart_host.h"

namespace halovarde::charts {

void ChartsModule::RegisterRoutes(http::Router& router) {
  // The handler holds its own copy of the folder path, so it does not depend on this module
  // staying alive.
  router.Add({.method = "GET",
              .path = "/ienc/{file}",
              .auth = http::Auth::kPublic,
              .handler = [folder = folder_](http::Request& req, Context&) {
                return ServeChartArchive(folder, req.Param("file"), req);
              },
              .shared = true,
              .without_database = true});
}

}  // namespace halovarde::charts
