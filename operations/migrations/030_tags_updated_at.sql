ALTER TABLE tags ADD COLUMN updated_at TEXT NOT NULL DEFAULT (datetime('now'));

UPDATE tags SET updated_at = created_at;
