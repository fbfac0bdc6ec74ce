-- The token a rotation issued, sealed with the encryption key, kept on the rotated token for the
-- short grace in which presenting it again answers the same successor (a lost answer).
ALTER TABLE refresh_tokens ADD COLUMN successor_sealed TEXT;
