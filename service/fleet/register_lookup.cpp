/*
 * Drafts a boat record from outside registers, given an MMSI or an ENI. Start checks the codes,
 * stores a look-up row and queues a job, or ends the look-up at once when no source can be asked.
 * RunLookupJob queries the sources in parallel, updates the row as each one answers, and lets
 * Finish write the merged draft. Poll reads that row, closes it if its deadline has passed, and
 * adds identity conflicts worked out at that moment. The row is what ties the steps together: the
 * request and the job share only its id.
 */
#include "fleet/register_lookup.h"

#include <boost/json.hpp>

#include <chrono>
#include <functional>
#include <future>

#include "core/capabilities.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/jobs/job_runner.h"
#include "fleet/boats.h"
#include "fleet/write_scope.h"
#include "fleet/providers.h"
#include "fleet/store.h"

namespace halovarde::fleet {
namespace json = boost::json;
using http::ApiError;
using http::Request;
using http::Response;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAnfr = "Registre ANFR";
constexpr const char* kAis = "AIS";
// Marks draft fields that came from the user's own codes; Merge compares against it to tell a
// typed code from one given by a register.
constexpr const char* kTypedSource = "saisie";
// Start queues under this kind and RegisterLookupJobs registers the handler under it, so both must
// use the same constant.
constexpr const char* kLookupJob = "fleet.boat_lookup";
// Beyond the sources' own time-outs: a job still pending then (its worker died) is closed.
constexpr auto kJobGrace = 30s;

// Fields a source may fill in the draft.
const char* const kDraftFields[] = {"name", "eni", "mmsi", "call_sign", "boat_type", "construction_year",
                                    "length_overall", "beam_overall", "draft_max", "deadweight_tonnage",
                                    "flag_country_code", "home_port", "licensee_name", "licensee_attribution_date"};

// A look-up fills a new boat or an existing one.
http::Permission LookupRight() { return http::Permission::AnyOf({"boat:create", "boat:update"}); }

// Absent, null and empty all mean "not given" and add no error. A malformed code adds an error and
// also returns nothing, so the caller must throw the errors before reading an empty result as "not
// given". The code stays text, which keeps the leading zero of "01234567".
std::optional<std::string> Code(const json::object& body, const char* key, std::size_t digits, http::FieldErrors& errors) {
  const auto* v = body.if_contains(key);
  if (!v || v->is_null() || (v->is_string() && v->as_string().empty())) return std::nullopt;
  if (!v->is_string() || v->as_string().size() != digits ||
      std::string_view(v->as_string()).find_first_not_of("0123456789") != std::string_view::npos) {
    errors.Add(key, "Doit comporter " + std::to_string(digits) + " chiffres.");
    return std::nullopt;
  }
  return std::string(v->as_string());
}

// Once PlanSources is done, an entry has either a source to ask or a skip_reason, not both.
struct Planned {
  std::string name;
  std::shared_ptr<RegisterSource> source;  // null: skipped
  std::string skip_reason;
  RegisterQuery query;
};

// Returns two entries, ANFR then AIS. The order matters: Merge lets the earlier source win a
// field, and stored source states are matched to the plan by index. With only an ENI, ANFR is
// asked by ENI and AIS is skipped; with only an MMSI, both are asked by MMSI.
std::vector<Planned> PlanSources(const FleetProviders& providers, const RegisterQuery& q) {
  const auto& p = providers;
  std::vector<Planned> out;
  Planned anfr{kAnfr, p.anfr, "", {}};
  if (q.eni) anfr.query.eni = q.eni;
  else if (q.mmsi) anfr.query.mmsi = q.mmsi;
  else anfr.skip_reason = "ENI non fourni";
  Planned ais{kAis, p.ais, "", {q.mmsi, std::nullopt}};
  if (!q.mmsi) ais.skip_reason = "MMSI non fourni";
  for (auto* s : {&anfr, &ais}) {
    // A missing code is reported in preference to a missing source, because the reason already set
    // is kept.
    if (s->skip_reason.empty() && !s->source) s->skip_reason = "Source non configurée";
    // A configured source without its code is cleared as well, so later steps need only test the
    // pointer.
    if (!s->skip_reason.empty()) s->source = nullptr;
    out.push_back(std::move(*s));
  }
  return out;
}

json::object SourceState(const std::string& name, const std::string& status, json::value latency, json::value reason) {
  return {{"name", name}, {"status", status}, {"latency_ms", latency}, {"reason", reason}};
}

const char* StatusText(SourceStatus s) {
  switch (s) {
    case SourceStatus::kSuccess: return "success";
    case SourceStatus::kEmpty: return "empty";
    case SourceStatus::kError: return "error";
  }
  // Reached only by a value outside the enum.
  return "error";
}

struct Outcome {
  RegisterAnswer answer;
  std::int64_t latency_ms = 0;
};

// Runs the configured sources side by side; each is bounded by its own time-out.
std::vector<std::optional<Outcome>> RunSources(const FleetProviders& providers, const std::vector<Planned>& plan,
                                               const std::function<void(std::size_t, const Outcome&)>& on_outcome) {
  auto timeout = providers.source_timeout;
  // Kept at the same indexes as the plan. A skipped source gets an empty future, whose valid() is
  // false, so it is neither counted nor waited for.
  std::vector<std::future<Outcome>> running;
  for (const auto& p : plan) {
    if (!p.source) {
      running.emplace_back();
      continue;
    }
    // The source pointer and the query are copied into the task, so the register object stays
    // alive while its look-up runs.
    running.push_back(std::async(std::launch::async, [source = p.source, query = p.query, timeout] {
      auto start = std::chrono::steady_clock::now();
      Outcome o;
      // Without this catch, an exception from one source would come out of f.get() below and lose
      // the answers of the others.
      try {
        o.answer = source->Lookup(query, timeout);
      } catch (const std::exception&) {
        o.answer = {SourceStatus::kError, {}, "Réponse illisible de la source."};
      }
      o.latency_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      return o;
    }));
  }
  // Each outcome is handed over as soon as its source answers, in whatever order they finish.
  std::vector<std::optional<Outcome>> out(plan.size());
  std::size_t left = 0;
  for (auto& f : running) left += f.valid();
  while (left > 0) {
    for (std::size_t i = 0; i < running.size(); ++i) {
      auto& f = running[i];
      // The short wait is both the readiness test and the pause of the loop. A future already
      // consumed by get() is no longer valid and is passed over.
      if (!f.valid() || f.wait_for(20ms) != std::future_status::ready) continue;
      Outcome o = f.get();
      // Judged after the source has returned, with one second of margin: at the default time-out
      // of 8000 ms, an answer taking 9000 ms is kept and one taking 9001 ms is replaced by an
      // error.
      if (o.latency_ms > (timeout + 1s).count()) o.answer = {SourceStatus::kError, {}, "Délai dépassé."};
      out[i] = std::move(o);
      --left;
      // Called on the thread that runs this loop, not on a source's thread, so the callback can
      // use the job's connection and state list without locking.
      if (on_outcome) on_outcome(i, *out[i]);
    }
  }
  return out;
}

// A found value is kept only when it fits the boat record's own rules.
std::optional<json::value> CleanValue(const std::string& field, const json::value& v) {
  // Blank values are dropped here so that they cannot take a field ahead of a later source that
  // has a real value.
  if (v.is_null() || (v.is_string() && v.as_string().empty())) return std::nullopt;
  const auto* f = BoatResource()->FindField(field);
  if (!f) return std::nullopt;
  json::object one{{field, v}};
  BoatResource()->prepare(one, nullptr);
  // These errors are discarded on purpose: a value that fails conversion is left out of the draft
  // instead of failing the look-up.
  http::FieldErrors errors;
  if (!resource::ConvertField(*f, one.at(field), errors)) return std::nullopt;
  // Read back from the object rather than from v, so that any change made while preparing or
  // converting the value is kept.
  return one.at(field);
}

// draft_sources has the same keys as draft, each holding the name of the source that supplied the
// value.
struct Merged {
  json::object draft, draft_sources;
  json::array warnings;
};

Merged Merge(const RegisterQuery& q, const std::vector<Planned>& plan, const std::vector<std::optional<Outcome>>& outcomes) {
  Merged m;
  // Typed codes go in first, so no register can overwrite them.
  for (auto [key, code] : {std::pair{"mmsi", &q.mmsi}, std::pair{"eni", &q.eni}})
    if (*code) {
      m.draft[key] = **code;
      m.draft_sources[key] = {{"source", kTypedSource}};
    }
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (!outcomes[i] || outcomes[i]->answer.status != SourceStatus::kSuccess) continue;
    const auto& fields = outcomes[i]->answer.fields;
    for (const char* key : kDraftFields) {
      const auto* found = fields.if_contains(key);
      if (!found) continue;
      auto value = CleanValue(key, *found);
      if (!value) continue;
      if (auto* earlier = m.draft.if_contains(key)) {
        // The first source to give a field keeps it; a typed code that a register contradicts is
        // worth a warning.
        bool typed = m.draft_sources.at(key).at("source") == kTypedSource;
        // Only mmsi and eni can be typed, hence the two-way choice of label. If 01234567 was typed
        // as ENI and a register gives 07654321, the draft keeps 01234567 and a warning quotes the
        // other.
        if (typed && *earlier != *value)
          m.warnings.emplace_back(plan[i].name + " indique un autre " + (std::string(key) == "mmsi" ? "MMSI" : "ENI") +
                                  " (" + std::string(value->as_string()) + ") que celui saisi.");
        continue;
      }
      m.draft[key] = *value;
      m.draft_sources[key] = {{"source", plan[i].name}};
    }
    // Handled apart from the boat fields: it skips CleanValue, must be text and is cut to 200
    // bytes. Here too the first source to give one keeps it.
    if (const auto* dest = fields.if_contains("current_destination"); dest && dest->is_string() && !m.draft.contains("current_destination")) {
      m.draft["current_destination"] = json::string(dest->as_string().subview(0, std::min<std::size_t>(200, dest->as_string().size())));
      m.draft_sources["current_destination"] = {{"source", plan[i].name}};
    }
  }
  return m;
}

// Valid JSON of another type gives an empty array; malformed JSON throws.
json::array ParseArray(const std::string& text) {
  auto v = json::parse(text);
  return v.is_array() ? v.as_array() : json::array();
}

json::object OutcomeState(const Planned& p, const Outcome& o) {
  return SourceState(p.name, StatusText(o.answer.status), o.latency_ms,
                     o.answer.reason.empty() ? json::value(nullptr) : json::value(o.answer.reason));
}

// Writes the sources' outcomes, the merged draft and the warnings, and ends the job (unless a
// poll closed it meanwhile).
void Finish(db::Connection& conn, const std::string& id, const std::string& organization_id, const RegisterQuery& q,
            const std::vector<Planned>& plan, const std::vector<std::optional<Outcome>>& outcomes) {
  json::array states;
  // all_failed starts true and means something only together with tried: when every source was
  // skipped, no error is reported.
  bool tried = false, all_failed = true;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    // No outcome means the source was not asked, so the plan's skip reason is shown.
    if (!outcomes[i]) {
      states.push_back(SourceState(plan[i].name, "skipped", nullptr, json::string(plan[i].skip_reason)));
      continue;
    }
    const auto& a = outcomes[i]->answer;
    tried = true;
    all_failed = all_failed && a.status == SourceStatus::kError;
    states.push_back(OutcomeState(plan[i], *outcomes[i]));
  }
  Merged m = Merge(q, plan, outcomes);
  // Typed codes are in draft_sources too, so something was found only if there are more entries
  // than typed codes. With an MMSI typed and a name found, 2 > 1; a register that merely repeats
  // the MMSI leaves 1 > 1, which is false.
  bool found = m.draft_sources.size() > static_cast<std::size_t>(q.mmsi.has_value() + q.eni.has_value());
  if (!found) m.warnings.emplace_back("Aucune information trouvée : le bateau sera créé avec les codes saisis, à compléter.");
  json::value error = tried && all_failed ? json::value("Les registres n'ont pas pu être interrogés. Réessayez plus tard.")
                                          : json::value(nullptr);
  store::FinishLookup(conn, organization_id, id,
                      {.sources = json::serialize(states), .draft = json::serialize(m.draft),
                       .draft_sources = json::serialize(m.draft_sources), .warnings = json::serialize(m.warnings),
                       .error = db::Value::FromJson(error)});
}

json::object Start(Context& ctx, const FleetProviders& providers, const json::object& body) {
  http::FieldErrors errors;
  RegisterQuery q{Code(body, "mmsi", 9, errors), Code(body, "eni", 8, errors)};
  // Thrown before the next check, because a malformed code also comes back empty and would
  // otherwise be reported as missing too.
  errors.ThrowIfAny();
  if (!q.mmsi && !q.eni) {
    errors.Add("mmsi", "Saisissez un MMSI (9 chiffres) ou un ENI (8 chiffres).");
    errors.ThrowIfAny();
  }
  // Stays empty when the look-up is for a new boat; a boat_id that is not text is ignored.
  std::string boat_id;
  if (const auto* b = body.if_contains("boat_id"); b && b->is_string()) {
    boat_id = std::string(b->as_string());
    RequireBoat(ctx, boat_id);
  }
  auto plan = PlanSources(providers, q);
  json::array states;
  bool pending = false;
  for (const auto& p : plan) {
    pending = pending || p.source;
    states.push_back(p.source ? SourceState(p.name, "pending", nullptr, nullptr)
                              : SourceState(p.name, "skipped", nullptr, json::string(p.skip_reason)));
  }

  auto now = Now();
  std::string id = NewUuid(), created = FormatIso(now);
  // With the default time-out of 8 seconds this falls 38 seconds after the start. A poll after
  // that moment closes the look-up if it is still open.
  std::string deadline = FormatIso(now + providers.source_timeout + kJobGrace);
  auto& db = ctx.db();
  {
    // The look-up row and its job, or its immediate result, are committed together, so a job is
    // not queued without the row it has to fill.
    WriteScope tx(db);
    store::PurgeLookups(db, ctx.OrgId(), FormatIso(now - std::chrono::hours(24)));
    store::InsertLookup(db, ctx.OrgId(),
                        {.id = id, .user_id = ctx.user().user_id, .mmsi = q.mmsi, .eni = q.eni, .boat_id = boat_id,
                         .sources = json::serialize(states), .deadline_at = deadline, .created_at = created});
    // Nothing to ask outside: the job ends at once. Otherwise the job runner asks the sources.
    if (!pending) Finish(db, id, ctx.OrgId(), q, plan, std::vector<std::optional<Outcome>>(plan.size()));
    else jobs::Enqueue(db, {.kind = kLookupJob, .payload = json::serialize(json::object{{"lookup_id", id}}),
                            .organization_id = ctx.OrgId(), .max_attempts = 1});
    tx.Commit();
  }
  // Only after the commit: a worker on another connection could not see the job before it.
  if (pending) Caps(ctx).Jobs().Wake();
  return {{"pending_id", id}};
}

// The job: asks the configured sources (outside any transaction) and ends the look-up.
void RunLookupJob(const FleetProviders& providers, const jobs::Job& job, db::Database& database) {
  std::string id(json::parse(job.payload).at("lookup_id").as_string());
  auto conn = database.Acquire();
  auto lookup = store::FindLookup(*conn, job.organization_id, id);
  // Nothing is left to do if the row has been purged or a poll has already closed it.
  if (!lookup || (*lookup)["done"].AsBool()) return;
  RegisterQuery q{(*lookup)["mmsi"].AsOptString(), (*lookup)["eni"].AsOptString()};
  // Rebuilt from the stored codes by the same function Start used, so index i means the same
  // source here as in the stored states.
  auto plan = PlanSources(providers, q);
  json::array states = ParseArray((*lookup)["sources"].AsString());
  auto outcomes = RunSources(providers, plan, [&](std::size_t i, const Outcome& o) {
    // Polls see each source's state as soon as it is known.
    if (i < states.size()) states[i] = OutcomeState(plan[i], o);
    store::UpdateLookupSources(*conn, id, json::serialize(states));
  });
  Finish(*conn, id, job.organization_id, q, plan, outcomes);
}

// Closes a job whose deadline passed while sources were still pending.
void CloseIfOverdue(Context& ctx, const db::Row& row) {
  // The times are compared as text, which follows time order only while both have the same fixed
  // ISO format.
  if (row["done"].AsBool() || row["deadline_at"].AsString() > NowIso()) return;
  json::array states = ParseArray(row["sources"].AsString());
  // Sources that had already answered keep their state; only the pending ones become errors.
  for (auto& s : states)
    if (s.at("status") == "pending") s = SourceState(std::string(s.at("name").as_string()), "error", nullptr, "Délai dépassé.");
  store::CloseLookup(ctx.db(), ctx.OrgId(), row["id"].AsString(), json::serialize(states));
}

db::Row LoadJob(Context& ctx, const std::string& id) {
  auto lookup = store::FindLookup(ctx.db(), ctx.OrgId(), id);
  if (!lookup) throw ApiError::NotFound();
  return std::move(*lookup);
}

json::object Poll(Context& ctx, const std::string& id) {
  CloseIfOverdue(ctx, LoadJob(ctx, id));
  // Read a second time because the call above may just have closed the look-up; the reply must
  // show the row as it is now.
  db::Row row = LoadJob(ctx, id);
  json::object draft = json::parse(row["draft"].AsString()).as_object();
  // Codes are taken from the draft, not from the typed values, so an ENI that a register found
  // from an MMSI is checked for conflicts as well.
  auto code = [&](const char* key) -> std::optional<std::string> {
    if (const auto* v = draft.if_contains(key); v && v->is_string()) return std::string(v->as_string());
    return std::nullopt;
  };
  bool done = row["done"].AsBool();
  json::array conflicts;
  for (const auto& c : FindIdentityConflicts(ctx.db(), ctx.OrgId(), code("mmsi"), code("eni"), row["boat_id"].AsString())) {
    json::object o{{"type", c.type}, {"field", c.field}};
    // Only a boat of the caller's own organisation is identified; for other conflicts the reply
    // gives just the type and the field.
    if (c.type == "already_in_org") {
      o["boat_id"] = c.boat_id;
      o["boat_name"] = c.boat_name;
    }
    conflicts.push_back(std::move(o));
  }
  // Finding nothing is a warning, not an error, so can_create may still be true with only the
  // typed codes in the draft.
  bool failed = !row["error"].IsNull();
  return {{"done", done},
          {"error", row["error"].ToJson()},
          {"sources", ParseArray(row["sources"].AsString())},
          {"draft", std::move(draft)},
          {"draft_sources", json::parse(row["draft_sources"].AsString())},
          {"warnings", ParseArray(row["warnings"].AsString())},
          {"conflicts", conflicts},
          {"can_create", done && !failed && conflicts.empty()}};
}

}  // namespace

void RegisterLookupJobs(jobs::JobRunner& runner, const FleetProviders& providers) {
  // The handler keeps a reference to providers, which must outlive the runner. With a single
  // attempt, a job that throws is not run again.
  runner.Register({.kind = kLookupJob,
                   .run = [&providers](const jobs::Job& job, db::Database& database) { RunLookupJob(providers, job, database); },
                   .max_attempts = 1,
                   .lease = std::chrono::minutes(2),
                   // A job given up (it threw) leaves its look-up to the deadline, which closes it.
                   .on_abandon = {}});
}

void RegisterLookupRoutes(http::Router& router, const FleetProviders& providers) {
  // Declared non-transactional because Start opens its own WriteScope and wakes the job runner
  // only after committing it.
  router.Add({.method = "POST",
              .path = "/api/boats/lookup/start",
              .permission = LookupRight(),
              .handler = [&providers](Request& req, Context& ctx) { return Response::Json(Start(ctx, providers, req.Json()), 201); },
              .transactional = false,
              // One of the two codes is needed: the valid body gives the MMSI.
              .body = {.fields = {{.name = "mmsi", .required = true, .max_length = 9, .example = "227000001"},
                                  {.name = "eni", .max_length = 8, .example = "01234567"}},
                       .open = true}});
  router.Add({"GET", "/api/boats/lookup/poll/{pending_id}", http::Auth::kMember, LookupRight(),
              [](Request& req, Context& ctx) { return Response::Json(Poll(ctx, req.Param("pending_id"))); }});
}

}  // namespace halovarde::fleet
