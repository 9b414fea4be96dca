CREATE TABLE IF NOT EXISTS tasks (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  project_id TEXT NOT NULL REFERENCES projects (id),
  parent_task_id TEXT REFERENCES tasks (id),
  blocked_by_task_id TEXT REFERENCES tasks (id),
  title TEXT NOT NULL,
  description TEXT,
  status TEXT NOT NULL DEFAULT 'active',
  task_type TEXT NOT NULL DEFAULT 'one_off',
  recurrence_rule TEXT,
  energy_level TEXT,
  time_estimate INTEGER,
  is_section INTEGER NOT NULL DEFAULT 0,
  is_stretch INTEGER NOT NULL DEFAULT 0,
  is_next_action INTEGER NOT NULL DEFAULT 1,
  next_action_set_by TEXT NOT NULL DEFAULT 'system',
  needs_breakdown INTEGER NOT NULL DEFAULT 0,
  position TEXT NOT NULL,
  project_priority TEXT,
  daily_position TEXT,
  is_progress INTEGER NOT NULL DEFAULT 0,
  due_date TEXT,
  planned_date TEXT,
  completion_logged_at TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);

CREATE INDEX IF NOT EXISTS idx_tasks_user_status ON tasks (user_id, status) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_user_planned ON tasks (user_id, planned_date) WHERE status = 'active' AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_user_due ON tasks (user_id, due_date) WHERE status = 'active' AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_user_next_action ON tasks (user_id, is_next_action) WHERE is_next_action = 1 AND status = 'active' AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_project ON tasks (project_id) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_parent ON tasks (parent_task_id) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_blocker ON tasks (blocked_by_task_id) WHERE blocked_by_task_id IS NOT NULL AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_daily_position ON tasks (daily_position) WHERE daily_position IS NOT NULL AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_tree_siblings ON tasks (parent_task_id, position) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_backlog ON tasks (project_id, project_priority) WHERE project_priority IS NOT NULL AND deleted_at IS NULL;
