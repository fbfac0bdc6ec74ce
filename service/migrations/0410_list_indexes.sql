-- Indexes that serve the lists of voyages, boats and partners in their own order, one per
-- filter they offer, so a page stops after its rows and a count reads an index, never the table.
-- Voyages: newest first, whole or by status, boat or month.
CREATE INDEX voyages_org_list ON voyages (organization_id, created_at, id);
CREATE INDEX voyages_org_status_list ON voyages (organization_id, status, created_at, id);
CREATE INDEX voyages_org_boat_list ON voyages (organization_id, boat_id, created_at, id);
CREATE INDEX voyages_org_month_list ON voyages (organization_id, month_key, created_at, id);
DROP INDEX voyages_org_created;
DROP INDEX voyages_org_month;
-- Boats and partners: by name, the deleted left out, barges and partner types counted in the index.
CREATE INDEX boats_org_name ON boats (organization_id, deleted_at, name, id);
CREATE INDEX boats_org_type ON boats (organization_id, deleted_at, boat_type);
DROP INDEX boats_org;
CREATE INDEX partners_org_name ON partners (organization_id, deleted_at, name, id);
CREATE INDEX partners_org_type ON partners (organization_id, deleted_at, partner_type, name, id);
DROP INDEX partners_org;
