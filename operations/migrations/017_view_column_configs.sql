CREATE TABLE IF NOT EXISTS view_column_configs (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL DEFAULT 'local-user',
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  column_order TEXT NOT NULL DEFAULT '["name","energy","workflow_status"]',
  hidden_columns TEXT NOT NULL DEFAULT '["ordinal","planned_date","due_date","project","tags"]',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT,
  UNIQUE (user_id, entity_type, entity_id)
);

CREATE INDEX IF NOT EXISTS idx_view_column_configs_lookup ON view_column_configs (user_id, entity_type, entity_id) WHERE deleted_at IS NULL;
