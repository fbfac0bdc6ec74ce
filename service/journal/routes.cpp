/*
 * Adapts handlers that need the journal's dependencies to the router's plain handler type and
 * registers the journal's route groups, each bound handler keeping its own copy of the
 * dependencies.
 */
#include "journal/routes.h"

namespace halovarde::journal {

http::Handler Bind(const JournalDeps& deps, DepsHandler fn) {
  return [deps, fn](http::Request& req, Context& ctx) { return fn(req, ctx, deps); };
}

void RegisterJournalRoutes(http::Router& router, const JournalDeps& deps) {
  RegisterNoticeHandlers(router, deps);
  RegisterEventHandlers(router, deps);
  RegisterProgressHandlers(router, deps);
  RegisterCrewHandlers(router, deps);
  RegisterReportHandlers(router, deps);
  RegisterTrackingHandlers(router, deps);
}

}  // namespace halovarde::journal
