-- AI calls and their cost, per organisation, shared by every AI feature; the monthly budget.
CREATE TABLE ai_usage (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organizations (id),
  user_id TEXT,
  feature_code TEXT NOT NULL,
  context_type TEXT NOT NULL,
  model TEXT NOT NULL,
  input_tokens BIGINT NOT NULL,
  output_tokens BIGINT NOT NULL,
  cost_millicents BIGINT NOT NULL,
  succeeded BOOLEAN NOT NULL,
  error TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX ai_usage_org_time ON ai_usage (organization_id, created_at);

CREATE TABLE ai_budgets (
  organization_id TEXT PRIMARY KEY REFERENCES organizations (id),
  monthly_budget_cents BIGINT NOT NULL,
  updated_at TEXT NOT NULL
);
