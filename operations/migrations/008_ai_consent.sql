CREATE TABLE IF NOT EXISTS ai_consent (
  id TEXT PRIMARY KEY,
  category_id TEXT NOT NULL UNIQUE,
  granted INTEGER NOT NULL DEFAULT 0,
  granted_at TEXT,
  revoked_at TEXT,
  consent_version INTEGER NOT NULL DEFAULT 1,
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
