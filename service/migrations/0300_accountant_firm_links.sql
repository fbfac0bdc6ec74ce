-- The link between an organisation and the accountant firm that keeps its books. `options` is a
-- JSON object of boolean options of the link ("profitability": the firm's client sees the
-- profitability screens); an option not set is false. One link per organisation.
CREATE TABLE accountant_firm_links (
  id TEXT PRIMARY KEY,
  owner_organization_id TEXT NOT NULL REFERENCES organizations (id),
  firm_organization_id TEXT NOT NULL REFERENCES organizations (id),
  options TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE UNIQUE INDEX accountant_firm_links_owner ON accountant_firm_links (owner_organization_id);
CREATE INDEX accountant_firm_links_firm ON accountant_firm_links (firm_organization_id);
