// The relays' batches and the ingest keys they post with.
#include <boost/json.hpp>

#include "core/clock.h"
#include "core/http/api_error.h"
#include "core/ids.h"
#include "fleet/fleet.h"
#include "positions/routes.h"
#include "positions/store.h"

namespace halovarde::positions {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;

namespace {

// The refusal texts in Lines spell out both limits, so they must change together with these
// constants.
constexpr std::size_t kMaxLines = 5000;
constexpr std::size_t kMaxLineChars = 400;
constexpr const char* kKeyUser = "ingest-key:";

// A live key's principal: its organisation, and a user id naming the key (idempotency keys are
// kept per key). It holds no permission: it reaches the ingest route only.
std::optional<Principal> KeyPrincipal(const std::string& token, db::Connection& conn) {
  // Bounds the work of hashing before any lookup. Keys are found by their SHA-256 digest, as
  // IssueKey hands only the digest to the store.
  if (token.size() > 200) return std::nullopt;
  auto key = store::FindLiveKey(conn, Sha256Hex(token));
  if (!key) return std::nullopt;
  return Principal{.user_id = kKeyUser + key->id, .organization_id = key->organization_id, .role = "ingest_key"};
}

// Being noreturn, it lets callers use a value straight after their check without a further branch.
[[noreturn]] void Invalid(std::string_view field, const char* message) {
  json::object o;
  o[field] = json::array{message};
  throw ApiError::Validation(std::move(o));
}

std::vector<std::string> Lines(Request& req) {
  const auto& body = req.Json();
  const auto* lines = body.if_contains("lines");
  if (!lines || !lines->is_array()) Invalid("lines", "Liste de lignes NMEA attendue.");
  // Any other member refuses the whole batch, so a misspelt name is not silently ignored.
  for (const auto& [k, v] : body)
    if (k != "lines") throw http::FieldErrors::One(std::string(k), http::field_message::UnknownField());
  // Checked before anything is reserved or copied.
  if (lines->as_array().size() > kMaxLines)
    throw ApiError::TooLarge("BATCH_TOO_LARGE", "Lot trop grand : 5000 lignes au plus.");
  std::vector<std::string> out;
  out.reserve(lines->as_array().size());
  for (const auto& l : lines->as_array()) {
    // The size is counted in bytes, so accented characters weigh more than one. A single bad line
    // refuses the batch, whereas a line that merely fails to parse is counted later under
    // `refused`.
    if (!l.is_string() || l.as_string().size() > kMaxLineChars)
      Invalid("lines", "Chaque ligne est un texte de 400 caractères au plus.");
    out.emplace_back(l.as_string());
  }
  return out;
}

Response Ingest(Request& req, Context& ctx, const PositionDeps& deps) {
  // The principal carries only the organisation and a user id, while the tracker needs the whole
  // key record, so it is looked up again. A key that no longer resolves is answered with 401
  // before the body is read here.
  auto key = store::FindLiveKey(ctx.db(), Sha256Hex(req.BearerToken()));
  if (!key) throw ApiError::Unauthorized();
  auto lines = Lines(req);
  auto answer = deps.tracker->Ingest(ctx, *key, lines);
  // Comes after Ingest, so a batch that throws leaves the last use unchanged.
  store::TouchKey(ctx.db(), key->id, NowIso());
  json::object refused;
  for (const auto& [reason, n] : answer.outcome.refused) refused[reason] = n;
  // `accepted` counts the fixes that passed the plausibility checks, while `stored` is the
  // tracker's own count of what it kept.
  return Response::Json({{"lines", answer.outcome.lines},
                         {"sentences", answer.outcome.sentences},
                         {"ais_messages", answer.outcome.ais_messages},
                         {"accepted", static_cast<std::int64_t>(answer.outcome.fixes.size())},
                         {"stored", answer.stored},
                         {"refused", std::move(refused)}});
}

// Holds neither the secret nor its digest, so it serves for listing; IssueKey adds the secret to
// its own answer.
json::object KeyJson(const store::IngestKey& k) {
  auto opt = [](const std::optional<std::string>& v) { return v ? json::value(*v) : json::value(nullptr); };
  return {{"id", k.id},
          {"label", opt(k.label)},
          {"created_at", opt(k.created_at)},
          {"last_used_at", opt(k.last_used_at)},
          {"revoked_at", opt(k.revoked_at)}};
}

// A malformed id, an unknown boat and another organisation's boat all give the same 404, so the
// answer does not reveal which ids exist. The UUID test comes first and keeps malformed text out
// of the query.
void RequireBoat(Context& ctx, const std::string& boat_id) {
  if (!IsUuid(boat_id) || !fleet::BoatExists(ctx.db(), ctx.OrgId(), boat_id)) throw ApiError::NotFound();
}

Response ListKeys(Request& req, Context& ctx, const PositionDeps&) {
  RequireBoat(ctx, req.Param("id"));
  json::array rows;
  for (const auto& k : store::BoatKeys(ctx.db(), ctx.OrgId(), req.Param("id"))) rows.push_back(KeyJson(k));
  return Response::List(std::move(rows));
}

Response IssueKey(Request& req, Context& ctx, const PositionDeps&) {
  RequireBoat(ctx, req.Param("id"));
  const auto& body = req.Json();
  std::optional<std::string> label;
  for (const auto& [k, v] : body) {
    if (k != "label") throw http::FieldErrors::One(std::string(k), http::field_message::UnknownField());
    // A null label is the same as none.
    if (v.is_null()) continue;
    if (!v.is_string()) throw http::FieldErrors::One("label", http::field_message::NotText());
    if (v.as_string().size() > 120) throw http::FieldErrors::One("label", http::field_message::TooLong(120));
    // The cast matters where char is signed: the bytes of "é" would be negative there and be
    // refused as control characters.
    for (char c : v.as_string())
      if (static_cast<unsigned char>(c) < 32)
        throw http::FieldErrors::One("label", http::field_message::ControlCharacters());
    label = std::string(v.as_string());
  }
  store::IngestKey key{.id = NewUuid(),
                       .organization_id = ctx.OrgId(),
                       .boat_id = req.Param("id"),
                       .label = label,
                       .created_at = NowIso()};
  // The prefix is part of the key: the digest covers the whole text, just as KeyPrincipal hashes
  // the whole token.
  std::string secret = "hvk_" + RandomToken(32);
  store::InsertKey(ctx.db(), key, Sha256Hex(secret), ctx.user().user_id);
  auto out = KeyJson(key);
  // The one time the secret is given out; with only the digest handed to the store, a lost key has
  // to be replaced by a new one.
  out["key"] = secret;
  auto r = Response::Json(out, 201);
  // Keeps browsers and proxies from storing an answer that contains the secret.
  r.SetHeader("Cache-Control", "no-store");
  return r;
}

Response RevokeKey(Request& req, Context& ctx, const PositionDeps&) {
  RequireBoat(ctx, req.Param("id"));
  // Read once, so the stored and the answered times agree.
  std::string now = NowIso();
  if (!IsUuid(req.Param("keyId")) ||
      !store::RevokeKey(ctx.db(), ctx.OrgId(), req.Param("id"), req.Param("keyId"), now)) {
    // Reached when nothing was revoked by this call. A key of this boat that was already revoked
    // answers with its first revocation time, so repeating the request is harmless; any other id
    // ends in 404.
    for (const auto& k : store::BoatKeys(ctx.db(), ctx.OrgId(), req.Param("id")))
      if (k.id == req.Param("keyId")) return Response::Json({{"id", k.id}, {"revoked_at", *k.revoked_at}});
    throw ApiError::NotFound();
  }
  return Response::Json({{"id", req.Param("keyId")}, {"revoked_at", now}});
}

}  // namespace

void RegisterIngestHandlers(http::Router& router, const PositionDeps& deps) {
  // Public because relays have no member session; the credential hook below turns their key into a
  // principal instead.
  http::Route ingest{"POST", "/api/ingest/nmea", http::Auth::kPublic, {}, Bind(deps, Ingest)};
  ingest.body = {{{.name = "lines", .type = http::BodyField::Type::kArray, .required = true}}};
  ingest.credential = KeyPrincipal;
  router.Add(std::move(ingest));
  router.Add({"GET", "/api/boats/{id}/ingest-keys", http::Auth::kMember, "boat:view", Bind(deps, ListKeys)});
  http::Route issue{"POST", "/api/boats/{id}/ingest-keys", http::Auth::kMember, "boat:update", Bind(deps, IssueKey)};
  // The same 120 as the check in IssueKey; the two must stay equal.
  issue.body = {{{.name = "label", .type = http::BodyField::Type::kText, .max_length = 120}}};
  router.Add(std::move(issue));
  router.Add({"POST", "/api/boats/{id}/ingest-keys/{keyId}/revoke", http::Auth::kMember, "boat:update",
              Bind(deps, RevokeKey)});
}

}  // namespace halovarde::positions
