// Notices to skippers on the fairways of a voyage's route.
#include <boost/json.hpp>

#include <algorithm>

#include "core/http/api_error.h"
#include "journal/handler_support.h"
#include "journal/routes.h"
#include "voyages/voyages.h"

namespace halovarde::journal {
namespace json = boost::json;
using http::Request;
using http::Response;

namespace {

// Two lower-case letters, else French.
std::string NoticeLanguage(const std::optional<std::string>& lang) {
  // Exactly two letters from a to z pass: "de" is kept, while "DE", "deu", an empty value and a
  // missing parameter all give "fr".
  if (!lang || lang->size() != 2 || !std::all_of(lang->begin(), lang->end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return "fr";
  return *lang;
}

// The waterways of the planned locks, in route order, each once.
std::vector<std::string> RouteFairways(Context& ctx, const std::string& voyage_id) {
  // The first lock on a waterway fixes its place: locks on A, B and again A give A, B. A lock
  // without a waterway adds nothing, so the list can be empty even when locks are planned.
  std::vector<std::string> out;
  for (const auto& lock : voyages::PlannedLocksOf(ctx.db(), ctx.OrgId(), voyage_id))
    if (lock.waterway && !lock.waterway->empty() && std::find(out.begin(), out.end(), *lock.waterway) == out.end())
      out.push_back(*lock.waterway);
  return out;
}

json::array Texts(const std::vector<std::string>& texts) {
  json::array out;
  for (const auto& t : texts) out.emplace_back(t);
  return out;
}

// An empty section or end date goes out as null; the other texts are sent as they are, even when
// empty.
json::object NoticeToJson(const Notice& n) {
  return {{"headerId", n.header_id}, {"sectionId", n.section_id.empty() ? json::value(nullptr) : json::value(n.section_id)},
          {"number", n.number},      {"title", n.title},
          {"countryCode", n.country_code}, {"country", n.country},
          {"fairways", Texts(n.fairways)}, {"dateStart", n.date_start},
          {"dateEnd", n.date_end.empty() ? json::value(nullptr) : json::value(n.date_end)}};
}

Response VoyageNotices(Request& req, Context& ctx, const JournalDeps& deps) {
  const std::string id = req.Param("id");
  CallersVoyage(ctx, id);
  auto fairways = RouteFairways(ctx, id);
  auto source = deps.notices();
  // Starts as the answer for no notices and is overwritten only when a source was asked. `enabled`
  // tells just whether a source is plugged in, so it stays true for a route without fairways.
  json::object out{{"enabled", source != nullptr}, {"status", "open"}, {"fairways", Texts(fairways)}, {"items", json::array()}};
  // A route without fairways has nothing to look up, so the source is not called with an empty
  // list.
  if (source && !fairways.empty()) {
    auto digest = source->InForce(fairways, NoticeLanguage(req.QueryParam("lang")));
    json::array items;
    for (const auto& n : digest.items) items.push_back(NoticeToJson(n));
    out["status"] = digest.status;
    out["items"] = std::move(items);
  }
  return Response::Json(std::move(out));
}

}  // namespace

void RegisterNoticeHandlers(http::Router& router, const JournalDeps& deps) {
  router.Add({"GET", "/api/voyages/{id}/notices", http::Auth::kMember, "voyage:view",
              Bind(deps, VoyageNotices)});
}

}  // namespace halovarde::journal
