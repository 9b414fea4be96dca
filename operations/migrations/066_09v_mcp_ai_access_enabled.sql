ALTER TABLE user_preferences ADD COLUMN ai_access_enabled INTEGER NOT NULL DEFAULT 0;

ALTER TABLE user_preferences ADD COLUMN ai_last_contact_at TEXT;

CREATE TABLE IF NOT EXISTS pending_external_undo (
  id TEXT PRIMARY KEY,
  entry_type TEXT NOT NULL,
  label TEXT NOT NULL,
  reverse_ops TEXT NOT NULL,
  forward_ops TEXT NOT NULL,
  toast_class TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
