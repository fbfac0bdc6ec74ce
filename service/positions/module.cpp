/*
 * Connects the positions endpoints, the feed job and the demo data to the application, with one
 * Tracker shared by the handlers and the job.
 */
#include "positions/module.h"

#include "positions/demo.h"
#include "positions/feed.h"
#include "positions/routes.h"

namespace halovarde::positions {

http::Handler Bind(const PositionDeps& deps, DepsHandler fn) {
  // Captured by value because RegisterRoutes builds `deps` as a local. The copy holds pointers, so
  // the services and the tracker must outlive the router's handlers.
  return [deps, fn](http::Request& req, Context& ctx) { return fn(req, ctx, deps); };
}

void AddStreamRoute(http::Router& router, std::string path, const char* permission, http::Handler handler) {
  http::Route stream{"GET", std::move(path), http::Auth::kMember, permission, std::move(handler)};
  // A browser's EventSource cannot set an Authorization header, so the token may come in the URL.
  stream.token_in_query = true;
  router.Add(std::move(stream));
}

void PositionsModule::RegisterRoutes(http::Router& router) {
  PositionDeps deps{.services = &services_, .tracker = tracker_.get()};
  RegisterIngestHandlers(router, deps);
  RegisterBoatHandlers(router, deps);
  RegisterVoyageMapHandlers(router, deps);
  RegisterFleetMapHandlers(router, deps);
  RegisterNearbyHandlers(router, deps);
  RegisterTileHandlers(router, deps);
}

void PositionsModule::RegisterJobs(jobs::JobRunner& runner) { RegisterFeedJob(runner, *tracker_, services_); }

void PositionsModule::SeedDemo(DemoSeed& seed) { SeedDemoPositions(seed, services_.settings); }

}  // namespace halovarde::positions
