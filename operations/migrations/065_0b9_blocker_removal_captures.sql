CREATE TABLE IF NOT EXISTS blocker_removal_captures (
  id TEXT PRIMARY KEY,
  resolving_task_id TEXT NOT NULL REFERENCES tasks (id),
  original_blocker_id TEXT NOT NULL,
  task_id TEXT NOT NULL REFERENCES tasks (id),
  user_id TEXT NOT NULL,
  blocker_type TEXT NOT NULL,
  blocker_task_id TEXT REFERENCES tasks (id),
  blocker_text TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  removed_at TEXT NOT NULL,
  restored_at TEXT
);

CREATE INDEX IF NOT EXISTS idx_blocker_removal_captures_outstanding ON blocker_removal_captures (resolving_task_id) WHERE restored_at IS NULL;
