// What the voyage handlers share: what they reach beyond the request (the itinerary queue and
// the ports), loading the caller's voyage, and turning the domain's refusals into answers.
#pragma once
#include "reference/reference_service.h"
#include <functional>
#include <memory>
#include <string>

#include "core/context.h"
#include "core/http/router.h"
#include "reference/network.h"
#include "reference/route_planner.h"
#include "voyages/itinerary.h"
#include "voyages/providers.h"
#include "voyages/status.h"
#include "voyages/store.h"
#include "voyages/voyages.h"

namespace halovarde::voyages {

struct HandlerDeps {
  std::shared_ptr<ItineraryQueue> queue;
  // Read at each request (a source may be plugged in after start-up).
  std::function<std::shared_ptr<HydrometeoSource>()> hydrometeo;
  std::function<std::shared_ptr<SourceReferences>()> source_references;
  // The reference network: the one in force for look-ups, a fresh planner for the itinerary.
  reference::NetworkHolder* network = nullptr;
  // The journal the start and end are written to.
  VoyageJournal* journal = nullptr;
};

// A handler that also takes the dependencies, as a route's handler.
using DepsHandler = http::Response (*)(http::Request&, Context&, const HandlerDeps&);
http::Handler WithDeps(const HandlerDeps& deps, DepsHandler fn);

// Handler files register their routes here.
void RegisterVoyageHandlers(http::Router& router, const HandlerDeps& deps);
void RegisterVoyageStatusHandlers(http::Router& router, const HandlerDeps& deps);
void RegisterStopHandlers(http::Router& router, const HandlerDeps& deps);
void RegisterItineraryHandlers(http::Router& router, const HandlerDeps& deps);
void RegisterLockReplacementHandlers(http::Router& router, const HandlerDeps& deps);
void RegisterLockInfoHandlers(http::Router& router, const HandlerDeps& deps);

// The caller's organisation's voyage, or ApiError 404.
store::VoyageRecord LoadVoyage(Context& ctx, const std::string& id);
// Refuses (409 VOYAGE_CLOSED) a write to the stops or itinerary of a completed or cancelled voyage.
void RequireOpen(const store::VoyageRecord& voyage);

// A domain refusal as a 409 with its code, message and details.
[[noreturn]] void ThrowRefusal(const Refusal& refusal);
// One VALIDATION_ERROR (422) with a message on one field.
[[noreturn]] void ThrowFieldError(const std::string& field, std::string message);

// The text of a body member, or "" when absent or not a text.
std::string TextMember(const boost::json::object& body, const char* key);

}  // namespace halovarde::voyages
