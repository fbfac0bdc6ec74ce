// The crew relay: a `crew_change` event at the confirmed instant, and the caller as the voyage's
// captain of record.
#include <boost/json.hpp>

#include <chrono>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "journal/event_record.h"
#include "journal/handler_support.h"
#include "journal/journal.h"
#include "journal/routes.h"
#include "journal/store.h"
#include "voyages/voyages.h"

namespace halovarde::journal {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

// `at`: the instant the relay was confirmed (a queued relay lands later); absent or null: now.
// Refused when unreadable or more than a minute ahead.
std::string RelayInstant(const json::object& body) {
  // A missing `at` and an explicit null both mean the server's present time.
  const auto* at = body.if_contains("at");
  if (!at || at->is_null()) return NowIso();
  // A bare date such as 2031-05-04 has exactly 10 characters and is refused here, since a relay
  // needs a time of day as well.
  auto parsed = at->is_string() && at->as_string().size() > 10 ? ParseIso(at->as_string()) : std::nullopt;
  if (!parsed) throw http::FieldErrors::One("at", http::field_message::BadDateTime());
  if (*parsed > Now() + std::chrono::seconds(60))
    throw http::FieldErrors::One("at", http::field_message::InFuture());
  // Written out again from the parsed value, so the stored text has the same form whatever
  // accepted spelling was sent.
  return FormatIso(*parsed);
}

// The new captain is the caller: the handler takes no other person from the body. The voyage's
// status and the instant are both checked before the first write, so a refused relay leaves
// neither an event nor a change of captain.
Response CrewChange(Request& req, Context& ctx, const JournalDeps&) {
  const std::string voyage_id = req.Param("id");
  auto voyage = CallersVoyage(ctx, voyage_id);
  // Stricter than the ordinary journal events, which are still accepted on a completed voyage: a
  // relay there would change the captain of a voyage already over.
  if (voyage["status"].AsString() != "in_progress")
    throw ApiError::Conflict("VOYAGE_INVALID_STATUS", "Le relais d'équipage se saisit pendant le voyage.",
                             json::object{{"status", voyage["status"].AsString()}});
  std::string at = RelayInstant(req.Json());
  std::string id = NewUuid();
  store::InsertEvent(ctx.db(), {.id = id,
                                .org = ctx.OrgId(),
                                .voyage_id = voyage_id,
                                .type = "crew_change",
                                .at = at,
                                .columns = {},
                                .created_by = ctx.user().user_id,
                                .created_by_name = AuthorName(ctx.db(), ctx.user().user_id, ctx.user().email)});
  voyages::SetCaptain(ctx.db(), voyage_id, ctx.user().user_id);
  // Published after both writes, so that a reader told of the change is told of the event and the
  // captain together.
  voyages::PublishVoyageChanged(ctx, voyage_id, "crew");
  // The row is read back instead of being built from the request; it is dereferenced unchecked
  // because it was inserted just above.
  return Response::Json(EventToJson(*store::LiveEvent(ctx.db(), ctx.OrgId(), voyage_id, id)), 201);
}

}  // namespace

void RegisterCrewHandlers(http::Router& router, const JournalDeps& deps) {
  router.Add({"POST", "/api/voyages/{id}/crew-change", http::Auth::kMember, "voyage_event:create", Bind(deps, CrewChange),
              true, {.fields = {{.name = "at", .type = http::BodyField::Type::kTimestamp}}, .open = true}});
}

}  // namespace halovarde::journal
