CREATE TABLE IF NOT EXISTS routine_run_entries (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL DEFAULT 'local-user',
  project_id TEXT NOT NULL,
  run_id TEXT NOT NULL,
  task_id TEXT NOT NULL,
  outcome TEXT NOT NULL,
  resolved_date TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE UNIQUE INDEX IF NOT EXISTS idx_routine_run_entries_run_task ON routine_run_entries (run_id, task_id);

CREATE INDEX IF NOT EXISTS idx_routine_run_entries_project_run ON routine_run_entries (project_id, run_id);
