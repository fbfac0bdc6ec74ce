// What every AI feature calls: the configured provider behind a per-organisation monthly
// budget, with each call's tokens and cost recorded in `ai_usage` (feature code and context
// type, e.g. "halvi"/"chat" or "analysis"/"contract"). When no provider is configured or the
// month's budget is spent, the reply says so in-band (ok false, code, French message) and no
// call is made.
//
//   auto& ai = Caps(ctx).Ai();
//   auto r = ai.Extract(ctx.db(), {ctx.OrgId(), ctx.user().user_id, "analysis", "contract"}, request);
//   if (!r.ok) return {"extracted": null, "error": r.error};
#pragma once
#include <boost/json/object.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/db/database.h"
#include "providers/ai/ai_provider.h"

namespace halovarde {
struct Settings;
}

namespace halovarde::providers {

struct AiCall {
  std::string organization_id;
  std::string user_id;
  std::string feature_code;  // "halvi" (the assistant), "analysis" (document reading)…
  std::string context_type;  // "chat", "contract", "invoice", "certificate"…
};

struct AiUsageSummary {
  std::int64_t spent_cents = 0;
  std::int64_t budget_cents = 0;
  std::int64_t percent_used = 0;
  bool exceeded = false;
  std::int64_t halvi_cents = 0;
  std::int64_t analysis_cents = 0;
  std::int64_t remaining_cents = 0;
  boost::json::object ToJson() const;
};

class AiService {
 public:
  // `provider` may be null: every call then answers AI_NOT_CONFIGURED.
  AiService(const Settings& settings, std::unique_ptr<AiProvider> provider);
  ~AiService();
  bool configured() const { return provider_ != nullptr; }

  // The connection is used for the budget check and the usage record only; call outside a
  // long-held write transaction (the provider may take a while).
  ChatReply Chat(db::Connection& conn, const AiCall& call, const ChatRequest& request, const TokenSink& on_token);
  ExtractionReply Extract(db::Connection& conn, const AiCall& call, const ExtractionRequest& request);

  // The in-band refusal for a call now (not configured, budget spent), or nothing.
  std::optional<std::pair<std::string, std::string>> Refusal(db::Connection& conn, const std::string& org);
  AiUsageSummary Usage(db::Connection& conn, const std::string& org);
  // by_usage, monthly and the latest calls over `days` (GET /api/ai/usage/history).
  boost::json::object History(db::Connection& conn, const std::string& org, int days, int limit);
  std::int64_t BudgetCents(db::Connection& conn, const std::string& org);
  void SetBudgetCents(db::Connection& conn, const std::string& org, std::int64_t cents);

 private:
  void Record(db::Connection& conn, const AiCall& call, const TokenUsage& usage, bool ok, const std::string& error);

  std::unique_ptr<AiProvider> provider_;
  std::int64_t default_budget_cents_;
  std::int64_t input_price_;   // cents per million tokens
  std::int64_t output_price_;
};

}  // namespace halovarde::providers
