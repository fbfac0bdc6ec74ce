-- The computed route's ETAs of the arrival and of each stop ([{stop_id, eta}] as JSON text;
-- the locks keep theirs in planned_locks.eta_planned), and what they were computed from (the
-- legs' and locks' minutes and the locks' opening hours, JSON text), so a start times the route
-- again from the actual departure without planning it again.
ALTER TABLE voyage_routes ADD COLUMN arrival_eta TEXT;
ALTER TABLE voyage_routes ADD COLUMN stop_etas TEXT;
ALTER TABLE voyage_routes ADD COLUMN timing TEXT;
