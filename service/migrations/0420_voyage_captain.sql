-- The captain of record after a crew relay, and the voyage a return voyage was created from.
ALTER TABLE voyages ADD COLUMN captain_user_id TEXT;
ALTER TABLE voyages ADD COLUMN return_of_id TEXT;
CREATE UNIQUE INDEX voyages_one_return ON voyages (return_of_id) WHERE return_of_id IS NOT NULL;
