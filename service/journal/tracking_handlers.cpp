// Sharing the voyage's progress: links for the carrier's customer, each send with a fresh
// token (128 random bits, only its SHA-256 kept), an expiry, a mail through the outbox, and a
// revocation that ends them all.
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>

#include "commercial/partner_contacts.h"
#include "core/capabilities.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "core/mail/message.h"
#include "core/mail/outbox.h"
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

// A link is good for 30 days from its send; at most 5 sends per voyage in an hour.
constexpr auto kLinkLifetime = std::chrono::hours(24 * 30);
constexpr auto kSendWindow = std::chrono::hours(1);
constexpr int kSendsPerWindow = 5;

// Works byte by byte. The casts to unsigned char matter: std::isspace and std::tolower are
// undefined for negative char values, which accented UTF-8 bytes can be.
std::string TrimLower(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// A boolean member (absent or null: false); anything else is refused.
bool Flag(const json::object& body, const char* key) {
  const auto* v = body.if_contains(key);
  if (!v || v->is_null()) return false;
  if (!v->is_bool()) throw http::FieldErrors::One(key, http::field_message::NotBoolean());
  return v->as_bool();
}

mail::Message LinkMessage(const db::Row& voyage, const std::string& to, const std::string& url, const std::string& expires_at,
                          const std::string& org) {
  std::string reference = voyage["reference"].AsString();
  std::string route = voyage["departure_port"].AsString() + " → " + voyage["arrival_port"].AsString();
  // The expiry is cut by position from its ISO form YYYY-MM-DD: offset 8 gives the day, 5 the
  // month and 0 the year, written as day/month/year for French readers.
  return {.to = to,
          .subject = "Suivi du voyage " + reference,
          .text = "Bonjour,\n\nVous pouvez suivre le voyage " + reference + " (" + route + ") en temps réel :\n" + url +
                  "\n\nCe lien reste actif jusqu'au " + expires_at.substr(8, 2) + "/" + expires_at.substr(5, 2) + "/" +
                  expires_at.substr(0, 4) + ".\n",
          .organization_id = org,
          .kind = "tracking_link"};
}

// The recipient's partner record takes the e-mail: the voyage's charterer (the customer a
// chartered voyage is carried out for), found among the organisation's partners by its name,
// when the caller may change partners. Otherwise nothing changes; `partner_reason` says why
// ("forbidden", "no_charterer", "no_single_partner") and `partner_message` in French.
json::object UpdateRecipientPartner(Context& ctx, const db::Row& voyage, const std::string& email) {
  // A refusal is returned as data, not thrown, so ShareTracking still issues and mails the link
  // when the partner record can't be changed.
  auto refused = [](const char* reason, const std::string& message) {
    return json::object{{"partner_updated", false}, {"partner_reason", reason}, {"partner_message", message}};
  };
  if (!ctx.Can("partner:update"))
    return refused("forbidden", "Vous n'avez pas le droit de modifier les fiches partenaires.");
  std::string charterer = voyage["charter_affreteur_name"].AsString();
  if (charterer.empty())
    return refused("no_charterer", "Aucune fiche partenaire n'est rattachée à ce voyage : la fiche n'a pas été modifiée.");
  // Runs inside ShareTracking's first transaction, before its Commit, so the partner change and
  // the new token are committed together. An empty result is reported as no_single_partner.
  auto updated = commercial::SetPartnerEmailByName(ctx, charterer, email);
  if (!updated)
    return refused("no_single_partner",
                   "Aucune fiche partenaire unique au nom de « " + charterer + " » : la fiche n'a pas été modifiée.");
  return {{"partner_updated", true}, {"partner_id", updated->id}, {"partner_name", updated->name}};
}

Response TrackingInfo(Request& req, Context& ctx, const JournalDeps&) {
  const std::string id = req.Param("id");
  // Called for its check alone: the returned row is not used.
  CallersVoyage(ctx, id);
  auto link = store::TrackingLink(ctx.db(), ctx.OrgId(), id);
  // A voyage never shared answers with the same members as a shared one, holding nulls and a zero
  // count, so clients read one shape.
  if (!link) return Response::Json({{"has_link", false}, {"revoked_at", nullptr}, {"email", nullptr}, {"last_shared_at", nullptr},
                                    {"access_count", 0}, {"last_access_at", nullptr}});
  const auto& l = *link;
  // A revoked link still has a row: has_link turns false while the address, the dates and the
  // access count are still reported.
  return Response::Json({{"has_link", l["revoked_at"].IsNull()},
                         {"revoked_at", l["revoked_at"].ToJson()},
                         {"email", l["email"].ToJson()},
                         {"last_shared_at", l["last_shared_at"].ToJson()},
                         {"access_count", l["access_count"].ToJson()},
                         {"last_access_at", l["last_access_at"].ToJson()}});
}

// Issues the link in its own transaction, then mails it: a mail that fails (and is retried by
// the outbox) leaves the link issued and answered.
Response ShareTracking(Request& req, Context& ctx, const JournalDeps& deps) {
  const std::string id = req.Param("id");
  const auto& body = req.Json();
  const auto* email_value = body.if_contains("email");
  // A missing or non-string address becomes an empty string and meets the same check as a typed
  // one. Trimming comes before the length test, so outer blanks don't count towards the 254
  // characters.
  std::string email = TrimLower(email_value && email_value->is_string() ? std::string(email_value->as_string()) : "");
  if (email.size() > 254 || !mail::IsValidAddress(email))
    throw http::FieldErrors::One("email", http::field_message::BadEmail());
  // Both flags are read before the first transaction, so a value of the wrong type is refused
  // before anything is written.
  bool regenerate = Flag(body, "regenerate_token");
  bool update_partner = Flag(body, "also_update_partner");

  auto& conn = ctx.db();
  // The clear token exists for this call and leaves it in the URL; the token row gets its hash.
  // The URL can't be rebuilt from that row, which is why TrackingInfo gives none.
  std::string token = RandomToken(16);
  // A single reading of the clock serves the expiry, the start of the rate window and the share's
  // timestamp, so the three agree.
  auto now = Now();
  std::string now_iso = FormatIso(now), expires_at = FormatIso(now + kLinkLifetime);
  // Declared outside the block because the mail, built after the first transaction has ended,
  // needs the voyage's row too.
  std::optional<db::Row> found;
  // This default is the whole partner answer when the caller didn't ask for an update: false,
  // without a reason or message.
  json::object partner{{"partner_updated", false}};
  {
    db::Transaction tx(conn, true);
    found = CallersVoyage(ctx, id);
    const auto& voyage = *found;
    if (voyage["status"].AsString() == "cancelled")
      throw ApiError::Conflict("VOYAGE_INVALID_STATUS", "Ce voyage est annulé : il n'y a rien à suivre.",
                               json::object{{"status", "cancelled"}});
    // The count is taken before this send's token is inserted: with 4 in the past hour the fifth
    // send passes, with 5 the sixth is refused. The window slides with the clock and doesn't
    // restart on the hour.
    if (store::TokensIssuedSince(conn, id, FormatIso(now - kSendWindow)) >= kSendsPerWindow)
      throw ApiError::TooManyRequests("TRACKING_LINK_RATE_LIMITED",
                                      "Trop d'envois du lien pour ce voyage : réessayez dans une heure.");
    // Must come before the insert: the call names the voyage, not a token, so run afterwards it
    // would reach the new token as well. Without regenerate_token the links sent earlier are not
    // revoked here.
    if (regenerate) store::RevokeTrackingTokens(conn, id, now_iso, false);
    store::InsertTrackingToken(conn, ctx.OrgId(), id, Sha256Hex(token), email, expires_at, ctx.user().user_id);
    store::RecordTrackingShare(conn, ctx.OrgId(), id, email, ctx.user().user_id, now_iso);
    if (update_partner) partner = UpdateRecipientPartner(ctx, voyage, email);
    tx.Commit();
  }
  std::string url = TrackingOrigin(deps.services->settings) + "/suivi/" + token;
  mail::SendResult sent;
  {
    db::Transaction tx(conn, true);
    // A failed send comes back as a value and not as an exception; its error text goes into the
    // answer.
    sent = Caps(ctx).Mail().SendNow(conn, LinkMessage(*found, email, url, expires_at, ctx.OrgId()));
    tx.Commit();
  }
  // tracking_url is given whether or not the mail went out, so the caller can pass the link on by
  // other means when email_sent is false.
  json::object answer{{"email_sent", sent.sent},
                      {"sent_to", email},
                      {"email_error", sent.sent ? json::value(nullptr) : json::value(sent.error)},
                      {"tracking_url", url},
                      {"expires_at", expires_at}};
  // The partner members are laid flat beside the others, not nested under a key of their own.
  for (const auto& member : partner) answer[member.key()] = member.value();
  return Response::Json(std::move(answer));
}

Response RevokeTracking(Request& req, Context& ctx, const JournalDeps&) {
  const std::string id = req.Param("id");
  CallersVoyage(ctx, id);
  // The same instant is stored and answered. No check for an existing link is made here.
  std::string now = NowIso();
  store::RevokeTrackingTokens(ctx.db(), id, now, true);
  return Response::Json({{"revoked_at", now}});
}

}  // namespace

// All three routes ask for voyage:update, even the read. The extra right partner:update is tested
// in UpdateRecipientPartner and not on the route, so a member without it can still share a link.
void RegisterTrackingHandlers(http::Router& router, const JournalDeps& deps) {
  const std::string base = "/api/voyages/{id}/tracking-link";
  router.Add({"GET", base + "/info", http::Auth::kMember, "voyage:update", Bind(deps, TrackingInfo)});
  using Type = http::BodyField::Type;
  router.Add({"POST", base, http::Auth::kMember, "voyage:update", Bind(deps, ShareTracking), false,
              {.fields = {{.name = "email", .type = Type::kText, .required = true, .max_length = 254,
                           .example = json::value("client@example.org")},
                          {.name = "also_update_partner", .type = Type::kBoolean},
                          {.name = "regenerate_token", .type = Type::kBoolean}},
               .open = true}});
  router.Add({"POST", base + "/revoke", http::Auth::kMember, "voyage:update", Bind(deps, RevokeTracking)});
}

}  // namespace halovarde::journal
