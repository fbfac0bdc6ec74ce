/*
 * Puts a monthly budget in front of the AI provider and keeps the accounts behind it. A call
 * passes through Refusal, which compares this month's recorded spending with the organisation's
 * budget, then goes to the provider, and its tokens and cost are stored by Record, where the next
 * budget check finds them. Amounts are stored in millicents and turned into cents only for
 * display. Usage and History read the same records back as JSON for the spending pages.
 */
#include "providers/ai/ai_service.h"

#include <boost/json.hpp>

#include "core/clock.h"
#include "core/config.h"
#include "core/ids.h"
#include "providers/ai/usage_store.h"

namespace halovarde::providers {
namespace json = boost::json;
namespace {

// The first instant of this UTC month, as stored ("2026-05-01T00:00:00.000Z").
std::string MonthStart() { return NowIso().substr(0, 7) + "-01T00:00:00.000Z"; }

// A rolling window of whole 24-hour steps back from now, unlike MonthStart, which is aligned on
// the calendar.
std::string DaysAgo(int days) { return FormatIso(Now() - std::chrono::hours(24 * days)); }

// Rounds to the nearest cent, halves up: 499 gives 0, 1499 gives 1 and 1500 gives 2.
std::int64_t ToCents(std::int64_t millicents) { return (millicents + 500) / 1000; }

// French notation with a decimal comma, the cents left out when they are zero: 1200 gives "12",
// 1205 gives "12,05".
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
  // An organisation without a saved budget gets the server default; a saved 0 is a real budget and
  // is kept.
  return usage_store::FindBudgetCents(conn, org).value_or(default_budget_cents_);
}

void AiService::SetBudgetCents(db::Connection& conn, const std::string& org, std::int64_t cents) {
  usage_store::SaveBudgetCents(conn, org, cents, NowIso());
}

AiUsageSummary AiService::Usage(db::Connection& conn, const std::string& org) {
  AiUsageSummary u;
  const usage_store::Spending spent = usage_store::SpentSince(conn, org, MonthStart());
  const std::int64_t total = spent.total_millicents, halvi = spent.halvi_millicents;
  u.spent_cents = ToCents(total);
  u.halvi_cents = ToCents(halvi);
  // Whatever is not "halvi" counts as analysis, including any feature code added later. Each
  // figure is rounded by itself, so the parts may differ from the total: 500 + 500 millicents show
  // as 1 + 1 cents, spent as 1.
  u.analysis_cents = ToCents(total - halvi);
  u.budget_cents = BudgetCents(conn, org);
  u.remaining_cents = std::max<std::int64_t>(0, u.budget_cents - u.spent_cents);
  // Compared in millicents, before rounding. With a budget of 10 cents and 9600 millicents spent,
  // the summary shows 10 spent and 0 remaining, yet calls still pass. A budget of 0 is exceeded
  // from the start.
  u.exceeded = total >= u.budget_cents * 1000;
  // Dividing by 10 and then by the budget turns millicents over cents into a percentage: 9600 / 10
  // / 10 gives 96. A budget of 0 or less reports 100 and avoids the division by zero.
  u.percent_used = u.budget_cents > 0 ? std::min<std::int64_t>(100, total / 10 / u.budget_cents) : 100;
  return u;
}

std::optional<std::pair<std::string, std::string>> AiService::Refusal(db::Connection& conn, const std::string& org) {
  // Checked first, so an unconfigured server answers without querying the database.
  if (!provider_) return std::make_pair(std::string("AI_NOT_CONFIGURED"),
                                        std::string("L'assistant IA n'est pas configuré sur ce serveur."));
  auto u = Usage(conn, org);
  if (u.exceeded)
    return std::make_pair(std::string("AI_BUDGET_EXCEEDED"), "Budget IA mensuel atteint (" + Euros(u.budget_cents) +
                                                                 " €). Réinitialisation le 1er du mois.");
  return std::nullopt;
}

// Prices are cents per million tokens, so tokens times price divided by 1000 gives millicents:
// 1200 input tokens at 250 and 300 output tokens at 1000 make 600000 / 1000 = 600. The division
// drops any remainder. It reads the provider's model, so it must run only after Refusal has let
// the call through.
void AiService::Record(db::Connection& conn, const AiCall& call, const TokenUsage& usage, bool ok,
                       const std::string& error) {
  // Millicents: a short call costs a fraction of a cent and must still count.
  std::int64_t cost = (usage.input_tokens * input_price_ + usage.output_tokens * output_price_) / 1000;
  usage_store::InsertUsage(conn, {.id = NewUuid(),
                                  .organization_id = call.organization_id,
                                  .user_id = call.user_id,
                                  .feature_code = call.feature_code,
                                  .context_type = call.context_type,
                                  .model = provider_->model(),
                                  .input_tokens = usage.input_tokens,
                                  .output_tokens = usage.output_tokens,
                                  .cost_millicents = cost,
                                  .succeeded = ok,
                                  .error = error.substr(0, 500),
                                  .created_at = NowIso()});
}

// The budget is checked only before the call, so one that starts just under the limit may end
// above it. A refused call is not recorded, and its reply keeps ok false with no usage.
ChatReply AiService::Chat(db::Connection& conn, const AiCall& call, const ChatRequest& request,
                          const TokenSink& on_token) {
  if (auto refusal = Refusal(conn, call.organization_id)) {
    ChatReply r;
    std::tie(r.code, r.error) = *refusal;
    return r;
  }
  ChatReply reply = provider_->Chat(request, on_token);
  // Failed calls are recorded too, with whatever tokens were reported, and their cost counts
  // towards the budget.
  Record(conn, call, reply.usage, reply.ok, reply.error);
  return reply;
}

ExtractionReply AiService::Extract(db::Connection& conn, const AiCall& call, const ExtractionRequest& request) {
  if (auto refusal = Refusal(conn, call.organization_id)) {
    ExtractionReply r;
    std::tie(r.code, r.error) = *refusal;
    return r;
  }
  // Same sequence as Chat: an answer that turns out unreadable still has its usage recorded.
  ExtractionReply reply = provider_->Extract(request);
  Record(conn, call, reply.usage, reply.ok, reply.error);
  return reply;
}

json::object AiService::History(db::Connection& conn, const std::string& org, int days, int limit) {
  std::string since = DaysAgo(days);
  json::array by_usage, monthly, calls;
  for (const auto& f : usage_store::SpendingByFeature(conn, org, since))
    by_usage.push_back({{"feature_code", f.feature_code},
                        {"context_type", f.context_type},
                        {"calls", f.calls},
                        {"cost_cents", ToCents(f.cost_millicents)}});
  // The monthly series covers the last 366 days whatever `days` is; the other two lists follow
  // `days`.
  for (const auto& m : usage_store::SpendingByMonth(conn, org, DaysAgo(366)))
    monthly.push_back({{"month", m.month}, {"cost_cents", ToCents(m.cost_millicents)}});
  // Single calls keep their fractions, since rounding would show many as 0: 600 millicents become
  // 0.6 cents.
  for (const auto& c : usage_store::LatestCalls(conn, org, since, limit))
    calls.push_back({{"id", c.id},
                     {"feature_code", c.feature_code},
                     {"context_type", c.context_type},
                     {"model", c.model},
                     {"input_tokens", c.input_tokens},
                     {"output_tokens", c.output_tokens},
                     {"cost_cents", static_cast<double>(c.cost_millicents) / 1000.0},
                     {"succeeded", c.succeeded},
                     {"created_at", c.created_at}});
  return {{"by_usage", std::move(by_usage)}, {"monthly", std::move(monthly)}, {"calls", std::move(calls)}};
}

}  // namespace halovarde::providers
