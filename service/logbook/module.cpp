/*
 * Connects the logbook to the rest of the service: it registers the three groups of routes, passes
 * on the demo seeding and, when a voyage ends, has the logbook rebuilt over the voyage's span.
 */
#include "logbook/module.h"

#include "core/clock.h"
#include "journal/journal.h"
#include "logbook/days.h"
#include "logbook/demo.h"
#include "logbook/routes.h"
#include "voyages/voyages.h"

namespace halovarde::logbook {

void LogbookModule::RegisterRoutes(http::Router& router) {
  RegisterLogbookHandlers(router, {.confirmation = &confirmation_});
  RegisterCrewHandlers(router);
  RegisterCrewTimeHandlers(router);
}

void LogbookModule::SeedDemo(DemoSeed& seed) { SeedDemoLogbook(seed); }

void LogbookModule::VoyageEnd::VoyageEnded(db::Connection& conn, const std::string& org, const std::string& voyage_id) {
  auto voyage = voyages::FindVoyageRow(conn, org, voyage_id);
  if (!voyage) return;
  auto events = journal::OrderedEvents(conn, org, voyage_id);
  if (events.empty()) return;
  // The events come in order, so the first and last give the voyage's span. A voyage with no
  // events, or with an unreadable time at either end, is left without a rebuild.
  auto first = ParseIso(events.front()["event_at"].AsString()), last = ParseIso(events.back()["event_at"].AsString());
  if (!first || !last) return;
  RebuildSpan(conn, org, (*voyage)["boat_id"].AsString(), {*first, *last});
}

}  // namespace halovarde::logbook
