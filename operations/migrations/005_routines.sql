CREATE TABLE IF NOT EXISTS routines (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT,
  display_condition TEXT NOT NULL DEFAULT 'manual',
  trigger_task_id TEXT,
  schedule_days TEXT,
  domain_id TEXT,
  position TEXT NOT NULL,
  daily_position TEXT,
  status TEXT NOT NULL DEFAULT 'active',
  session_start TEXT NOT NULL DEFAULT 'reset',
  planning_enabled INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);

CREATE INDEX IF NOT EXISTS idx_routines_user ON routines (user_id) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_routines_daily ON routines (daily_position) WHERE daily_position IS NOT NULL AND deleted_at IS NULL;

CREATE TABLE IF NOT EXISTS routine_items (
  id TEXT PRIMARY KEY,
  routine_id TEXT NOT NULL,
  title TEXT NOT NULL,
  position TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);

CREATE INDEX IF NOT EXISTS idx_routine_items_routine ON routine_items (routine_id) WHERE deleted_at IS NULL;

CREATE TABLE IF NOT EXISTS routine_sessions (
  id TEXT PRIMARY KEY,
  routine_id TEXT NOT NULL,
  session_date TEXT NOT NULL,
  started_at TEXT,
  completed_at TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (routine_id, session_date)
);

CREATE TABLE IF NOT EXISTS routine_session_items (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL,
  item_id TEXT NOT NULL,
  completed_at TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
