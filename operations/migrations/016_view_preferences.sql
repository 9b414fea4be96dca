CREATE TABLE IF NOT EXISTS view_preferences (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL DEFAULT 'local-user',
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  preference_key TEXT NOT NULL,
  preference_value TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT,
  UNIQUE (user_id, entity_type, entity_id, preference_key)
);

CREATE INDEX IF NOT EXISTS idx_view_preferences_lookup ON view_preferences (user_id, entity_type, entity_id) WHERE deleted_at IS NULL;
