-- The computed route's ETAs of the arrival and of each stop ([{stop_id, eta}] as JSON text);
-- the locks keep theirs in planned_locks.eta_planned.
ALTER TABLE voyage_routes ADD COLUMN arrival_eta TEXT;
ALTER TABLE voyage_routes ADD COLUMN stop_etas TEXT;
