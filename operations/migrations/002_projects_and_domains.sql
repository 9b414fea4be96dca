CREATE TABLE IF NOT EXISTS domains (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  color TEXT NOT NULL,
  position TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);

CREATE INDEX IF NOT EXISTS idx_domains_user ON domains (user_id) WHERE deleted_at IS NULL;

CREATE TABLE IF NOT EXISTS projects (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  domain_id TEXT REFERENCES domains (id),
  name TEXT NOT NULL,
  description TEXT,
  status TEXT NOT NULL DEFAULT 'active',
  is_inbox INTEGER NOT NULL DEFAULT 0,
  position TEXT NOT NULL,
  completed_at TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);

CREATE INDEX IF NOT EXISTS idx_projects_user_status ON projects (user_id, status) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_projects_visible ON projects (user_id) WHERE status != 'invisible' AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_projects_domain ON projects (domain_id) WHERE deleted_at IS NULL;
