ALTER TABLE tags ADD COLUMN updated_at TEXT;

UPDATE tags SET updated_at = datetime('now') WHERE updated_at IS NULL;

ALTER TABLE routine_sessions ADD COLUMN deleted_at TEXT;
