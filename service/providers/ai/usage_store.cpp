/*
 * Holds the SQL for AI budgets and usage records, and maps rows to plain structs. Each call is one
 * row in `ai_usage`, and the spending figures are summed from those rows on demand, so no running
 * total has to be kept in step. Every query is limited to one organisation. Times are compared as
 * text, which works only while `created_at` and the `since` arguments share one ISO UTC format.
 */
#include "providers/ai/usage_store.h"

namespace halovarde::providers::usage_store {
namespace {

constexpr const char* kFindBudget = "SELECT monthly_budget_cents FROM ai_budgets WHERE organization_id = ?";
// Insert or update in one statement, so an organisation has a single budget row; it relies on
// `organization_id` being unique in the table.
constexpr const char* kSaveBudget =
    "INSERT INTO ai_budgets (organization_id, monthly_budget_cents, updated_at) VALUES (?, ?, ?) "
    "ON CONFLICT (organization_id) DO UPDATE SET monthly_budget_cents = excluded.monthly_budget_cents, "
    "updated_at = excluded.updated_at";
constexpr const char* kInsertUsage =
    "INSERT INTO ai_usage (id, organization_id, user_id, feature_code, context_type, model, input_tokens, "
    "output_tokens, cost_millicents, succeeded, error, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// COALESCE turns the NULL that SUM gives over no rows into 0, as for an organisation with no calls
// this month.
constexpr const char* kSpentSince =
    "SELECT COALESCE(SUM(cost_millicents), 0) AS total, "
    "COALESCE(SUM(CASE WHEN feature_code = 'halvi' THEN cost_millicents ELSE 0 END), 0) AS halvi "
    "FROM ai_usage WHERE organization_id = ? AND created_at >= ?";
// One row per pair of feature and context, the most expensive first.
constexpr const char* kByFeature =
    "SELECT feature_code, context_type, COUNT(*) AS calls, SUM(cost_millicents) AS cost FROM ai_usage "
    "WHERE organization_id = ? AND created_at >= ? GROUP BY feature_code, context_type ORDER BY cost DESC";
// The first seven characters of the timestamp are the month, "2026-05". The oldest month may be
// partial, since the window can start in the middle of it.
constexpr const char* kByMonth =
    "SELECT SUBSTR(created_at, 1, 7) AS month, SUM(cost_millicents) AS cost FROM ai_usage "
    "WHERE organization_id = ? AND created_at >= ? GROUP BY SUBSTR(created_at, 1, 7) ORDER BY month";
constexpr const char* kLatestCalls =
    "SELECT id, feature_code, context_type, model, input_tokens, output_tokens, cost_millicents, succeeded, "
    "created_at FROM ai_usage WHERE organization_id = ? AND created_at >= ? ORDER BY created_at DESC LIMIT ?";

// Stores an absent user or error as NULL rather than as an empty string.
db::Value TextOrNull(const std::string& text) { return text.empty() ? db::Value() : db::Value(text); }

}  // namespace

// Nothing means that no budget was ever saved, which the caller must tell apart from a saved
// budget of 0.
std::optional<std::int64_t> FindBudgetCents(db::Connection& conn, const std::string& org) {
  auto r = conn.Query(kFindBudget, {org});
  if (r.empty()) return std::nullopt;
  return r.rows[0][0].AsInt();
}

void SaveBudgetCents(db::Connection& conn, const std::string& org, std::int64_t cents, const std::string& updated_at) {
  conn.Query(kSaveBudget, {org, cents, updated_at});
}

// The twelve values are bound by position and must stay in the column order of kInsertUsage.
void InsertUsage(db::Connection& conn, const UsageRecord& u) {
  conn.Query(kInsertUsage, {u.id, u.organization_id, TextOrNull(u.user_id), u.feature_code, u.context_type, u.model,
                            u.input_tokens, u.output_tokens, u.cost_millicents, u.succeeded, TextOrNull(u.error),
                            u.created_at});
}

Spending SpentSince(db::Connection& conn, const std::string& org, const std::string& since) {
  auto r = conn.Query(kSpentSince, {org, since});
  // An aggregate without GROUP BY yields exactly one row, so rows[0] exists even when no call
  // matches.
  return {.total_millicents = r.rows[0]["total"].AsInt(), .halvi_millicents = r.rows[0]["halvi"].AsInt()};
}

// Costs stay in millicents here; rounding to cents is left to the caller.
std::vector<FeatureSpending> SpendingByFeature(db::Connection& conn, const std::string& org, const std::string& since) {
  std::vector<FeatureSpending> out;
  for (const db::Row& r : conn.Query(kByFeature, {org, since}).rows)
    out.push_back({.feature_code = r["feature_code"].AsString(),
                   .context_type = r["context_type"].AsString(),
                   .calls = r["calls"].AsInt(),
                   .cost_millicents = r["cost"].AsInt()});
  return out;
}

// Months without a call have no row, so the series may have gaps.
std::vector<MonthSpending> SpendingByMonth(db::Connection& conn, const std::string& org, const std::string& since) {
  std::vector<MonthSpending> out;
  for (const db::Row& r : conn.Query(kByMonth, {org, since}).rows)
    out.push_back({.month = r["month"].AsString(), .cost_millicents = r["cost"].AsInt()});
  return out;
}

// Newest first. The user and the error are not selected, so those fields keep their defaults in
// the returned records, and the organisation is filled in from the argument.
std::vector<UsageRecord> LatestCalls(db::Connection& conn, const std::string& org, const std::string& since,
                                     int limit) {
  std::vector<UsageRecord> out;
  for (const db::Row& r : conn.Query(kLatestCalls, {org, since, limit}).rows)
    out.push_back({.id = r["id"].AsString(),
                   .organization_id = org,
                   .feature_code = r["feature_code"].AsString(),
                   .context_type = r["context_type"].AsString(),
                   .model = r["model"].AsString(),
                   .input_tokens = r["input_tokens"].AsInt(),
                   .output_tokens = r["output_tokens"].AsInt(),
                   .cost_millicents = r["cost_millicents"].AsInt(),
                   .succeeded = r["succeeded"].AsBool(),
                   .created_at = r["created_at"].AsString()});
  return out;
}

}  // namespace halovarde::providers::usage_store
