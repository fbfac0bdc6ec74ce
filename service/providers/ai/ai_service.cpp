#include "providers/ai/ai_service.h"

#include <boost/json.hpp>

#include "core/clock.h"
#include "core/config.h"
#include "core/ids.h"

namespace halovarde::providers {
namespace json = boost::json;
namespace {

// The first instant of this UTC month, as stored ("2026-05-01T00:00:00.000Z").
std::string MonthStart() { return NowIso().substr(0, 7) + "-01T00:00:00.000Z"; }

std::string DaysAgo(int days) {
  return FormatIso(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) -
                   std::chrono::hours(24 * days));
}

std::int64_t ToCents(std::int64_t millicents) { return (millicents + 500) / 1000; }

std::string Euros(std::int64_t cents) {
  std::string s = std::to_string(cents / 100);
  if (cents % 100) {
    char buf[8];
    std::snprintf(buf, sizeof buf, ",%02lld", static_cast<long long>(cents % 100));
    s += buf;
  }
  return s;
}

}  // namespace

json::object AiUsageSummary::ToJson() const {
  return {{"spent_cents", spent_cents},       {"budget_cents", budget_cents}, {"percent_used", percent_used},
          {"exceeded", exceeded},             {"halvi_cents", halvi_cents},   {"analysis_cents", analysis_cents},
          {"remaining_cents", remaining_cents}};
}

AiService::AiService(const Settings& settings, std::unique_ptr<AiProvider> provider)
    : provider_(std::move(provider)),
      default_budget_cents_(settings.ai_monthly_budget_cents),
      input_price_(settings.ai_input_price_cents_per_mtok),
      output_price_(settings.ai_output_price_cents_per_mtok) {}

AiService::~AiService() = default;

std::int64_t AiService::BudgetCents(db::Connection& conn, const std::string& org) {
  auto r = conn.Query("SELECT monthly_budget_cents FROM ai_budgets WHERE organization_id = ?", {org});
  return r.empty() ? default_budget_cents_ : r.rows[0][0].AsInt();
}

void AiService::SetBudgetCents(db::Connection& conn, const std::string& org, std::int64_t cents) {
  conn.Query(
      "INSERT INTO ai_budgets (organization_id, monthly_budget_cents, updated_at) VALUES (?, ?, ?) "
      "ON CONFLICT (organization_id) DO UPDATE SET monthly_budget_cents = excluded.monthly_budget_cents, "
      "updated_at = excluded.updated_at",
      {org, cents, NowIso()});
}

AiUsageSummary AiService::Usage(db::Connection& conn, const std::string& org) {
  AiUsageSummary u;
  auto r = conn.Query(
      "SELECT COALESCE(SUM(cost_millicents), 0) AS total, "
      "COALESCE(SUM(CASE WHEN feature_code = 'halvi' THEN cost_millicents ELSE 0 END), 0) AS halvi "
      "FROM ai_usage WHERE organization_id = ? AND created_at >= ?",
      {org, MonthStart()});
  std::int64_t total = r.rows[0]["total"].AsInt(), halvi = r.rows[0]["halvi"].AsInt();
  u.spent_cents = ToCents(total);
  u.halvi_cents = ToCents(halvi);
  u.analysis_cents = ToCents(total - halvi);
  u.budget_cents = BudgetCents(conn, org);
  u.remaining_cents = std::max<std::int64_t>(0, u.budget_cents - u.spent_cents);
  u.exceeded = total >= u.budget_cents * 1000;
  u.percent_used = u.budget_cents > 0 ? std::min<std::int64_t>(100, total / 10 / u.budget_cents) : 100;
  return u;
}

std::optional<std::pair<std::string, std::string>> AiService::Refusal(db::Connection& conn, const std::string& org) {
  if (!provider_) return std::make_pair(std::string("AI_NOT_CONFIGURED"),
                                        std::string("L'assistant IA n'est pas configuré sur ce serveur."));
  auto u = Usage(conn, org);
  if (u.exceeded)
    return std::make_pair(std::string("AI_BUDGET_EXCEEDED"), "Budget IA mensuel atteint (" + Euros(u.budget_cents) +
                                                                 " €). Réinitialisation le 1er du mois.");
  return std::nullopt;
}

void AiService::Record(db::Connection& conn, const AiCall& call, const TokenUsage& usage, bool ok,
                       const std::string& error) {
  // Millicents: a short call costs a fraction of a cent and must still count.
  std::int64_t cost = (usage.input_tokens * input_price_ + usage.output_tokens * output_price_) / 1000;
  conn.Query(
      "INSERT INTO ai_usage (id, organization_id, user_id, feature_code, context_type, model, input_tokens, "
      "output_tokens, cost_millicents, succeeded, error, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {NewUuid(), call.organization_id, call.user_id.empty() ? db::Value() : db::Value(call.user_id), call.feature_code,
       call.context_type, provider_->model(), usage.input_tokens, usage.output_tokens, cost, ok,
       error.empty() ? db::Value() : db::Value(error.substr(0, 500)), NowIso()});
}

ChatReply AiService::Chat(db::Connection& conn, const AiCall& call, const ChatRequest& request,
                          const TokenSink& on_token) {
  if (auto refusal = Refusal(conn, call.organization_id)) {
    ChatReply r;
    std::tie(r.code, r.error) = *refusal;
    return r;
  }
  ChatReply reply = provider_->Chat(request, on_token);
  Record(conn, call, reply.usage, reply.ok, reply.error);
  return reply;
}

ExtractionReply AiService::Extract(db::Connection& conn, const AiCall& call, const ExtractionRequest& request) {
  if (auto refusal = Refusal(conn, call.organization_id)) {
    ExtractionReply r;
    std::tie(r.code, r.error) = *refusal;
    return r;
  }
  ExtractionReply reply = provider_->Extract(request);
  Record(conn, call, reply.usage, reply.ok, reply.error);
  return reply;
}

json::object AiService::History(db::Connection& conn, const std::string& org, int days, int limit) {
  std::string since = DaysAgo(days);
  json::array by_usage, monthly, calls;
  for (const auto& r : conn.Query(
           "SELECT feature_code, context_type, COUNT(*) AS calls, SUM(cost_millicents) AS cost FROM ai_usage "
           "WHERE organization_id = ? AND created_at >= ? GROUP BY feature_code, context_type ORDER BY cost DESC",
           {org, since}).rows)
    by_usage.push_back({{"feature_code", r["feature_code"].AsString()},
                        {"context_type", r["context_type"].AsString()},
                        {"calls", r["calls"].AsInt()},
                        {"cost_cents", ToCents(r["cost"].AsInt())}});
  for (const auto& r : conn.Query(
           "SELECT SUBSTR(created_at, 1, 7) AS month, SUM(cost_millicents) AS cost FROM ai_usage "
           "WHERE organization_id = ? AND created_at >= ? GROUP BY SUBSTR(created_at, 1, 7) ORDER BY month",
           {org, DaysAgo(366)}).rows)
    monthly.push_back({{"month", r["month"].AsString()}, {"cost_cents", ToCents(r["cost"].AsInt())}});
  for (const auto& r : conn.Query(
           "SELECT id, feature_code, context_type, model, input_tokens, output_tokens, cost_millicents, succeeded, "
           "created_at FROM ai_usage WHERE organization_id = ? AND created_at >= ? ORDER BY created_at DESC LIMIT ?",
           {org, since, limit}).rows)
    calls.push_back({{"id", r["id"].AsString()},
                     {"feature_code", r["feature_code"].AsString()},
                     {"context_type", r["context_type"].AsString()},
                     {"model", r["model"].AsString()},
                     {"input_tokens", r["input_tokens"].AsInt()},
                     {"output_tokens", r["output_tokens"].AsInt()},
                     {"cost_cents", static_cast<double>(r["cost_millicents"].AsInt()) / 1000.0},
                     {"succeeded", r["succeeded"].AsBool()},
                     {"created_at", r["created_at"].AsString()}});
  return {{"by_usage", std::move(by_usage)}, {"monthly", std::move(monthly)}, {"calls", std::move(calls)}};
}

}  // namespace halovarde::providers
