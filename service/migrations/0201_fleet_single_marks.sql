-- One main engine per boat among its current engines, and one cover photo per boat, whatever
-- two concurrent requests do.
CREATE UNIQUE INDEX boat_engines_one_main ON boat_engines (boat_id)
  WHERE is_main = TRUE AND deleted_at IS NULL AND archived_at IS NULL;
CREATE UNIQUE INDEX boat_photos_one_cover ON boat_photos (boat_id)
  WHERE is_cover = TRUE AND deleted_at IS NULL;
