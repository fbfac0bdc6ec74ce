// The AI tables: each call's tokens and cost in `ai_usage` (millicents), and an organisation's
// own monthly budget in `ai_budgets`. Named statements with bound parameters; times are stored
// ISO texts, compared as text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"

namespace halovarde::providers::usage_store {

struct UsageRecord {
  std::string id, organization_id, user_id, feature_code, context_type, model;
  std::int64_t input_tokens = 0, output_tokens = 0, cost_millicents = 0;
  bool succeeded = false;
  std::string error;  // empty when none (stored as null)
  std::string created_at;
};

struct Spending {
  std::int64_t total_millicents = 0;
  std::int64_t halvi_millicents = 0;  // the assistant's part of the total
};

struct FeatureSpending {
  std::string feature_code, context_type;
  std::int64_t calls = 0, cost_millicents = 0;
};

struct MonthSpending {
  std::string month;  // "2026-05"
  std::int64_t cost_millicents = 0;
};

// The organisation's budget in cents, or nothing when it has not set one.
std::optional<std::int64_t> FindBudgetCents(db::Connection& conn, const std::string& organization_id);
void SaveBudgetCents(db::Connection& conn, const std::string& organization_id, std::int64_t cents,
                     const std::string& updated_at);

void InsertUsage(db::Connection& conn, const UsageRecord& record);
// What the organisation spent since `since`.
Spending SpentSince(db::Connection& conn, const std::string& organization_id, const std::string& since);
// Since `since`, by feature and context, most expensive first.
std::vector<FeatureSpending> SpendingByFeature(db::Connection& conn, const std::string& organization_id,
                                               const std::string& since);
// Since `since`, by calendar month of the stored time, oldest first.
std::vector<MonthSpending> SpendingByMonth(db::Connection& conn, const std::string& organization_id,
                                           const std::string& since);
// The latest `limit` calls since `since`, newest first (user and error left empty).
std::vector<UsageRecord> LatestCalls(db::Connection& conn, const std::string& organization_id,
                                     const std::string& since, int limit);

}  // namespace halovarde::providers::usage_store
