ALTER TABLE tasks ADD COLUMN waiting_for TEXT;

ALTER TABLE tasks ADD COLUMN blocked_by_text TEXT;
