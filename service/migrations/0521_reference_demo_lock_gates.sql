-- Demo lock gates, generated from service/reference/data by
-- `halovarde-reference-tool sql-gates service/reference/data`; do not edit by hand.
DELETE FROM ref_lock_gates;
INSERT INTO ref_lock_gates (lock_id, seq, gate_a_lat, gate_a_lng, gate_b_lat, gate_b_lng) VALUES
('f0551dff-115d-5c71-bc96-239069d77db0', 1, 48.869212, 2.227558, 48.87083, 2.228205),
('fd606019-504e-552b-bc5c-a80f582db4a6', 2, 48.879795, 2.151231, 48.880044, 2.148732),
('a340f6b7-af03-5d28-849b-87bd97c830f1', 3, 48.981959, 2.061271, 48.981879, 2.058741),
('39e67495-df29-5e11-9b59-4886e5b2413d', 4, 49.037457, 1.628977, 49.038368, 1.626851),
('b261e3c1-e24e-5de0-a808-54f9d872385d', 5, 49.299026, 1.24037, 49.300874, 1.239246),
('db9cb03e-72f3-57f4-af00-990aafd4ab17', 6, 51.898845, 5.390395, 51.901091, 5.389272),
('f5b986c8-92ef-5d2a-a1d7-23d3658bbc2c', 7, 51.973826, 5.345408, 51.975976, 5.343872);
