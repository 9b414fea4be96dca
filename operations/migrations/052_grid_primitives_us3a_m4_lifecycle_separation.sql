DROP TABLE IF EXISTS _lifecycle_xor_safety_check;

CREATE TABLE _lifecycle_xor_safety_check (ambiguous_count INTEGER NOT NULL CHECK (ambiguous_count = 0));

INSERT INTO _lifecycle_xor_safety_check (ambiguous_count)
SELECT COUNT(*) FROM tasks t JOIN projects p ON p.id = t.project_id
WHERE t.deleted_at IS NULL
  AND ((p.project_type = 'routine' AND t.routine_task_state IS NULL)
    OR (p.project_type != 'routine' AND t.state IS NULL));

DROP TABLE _lifecycle_xor_safety_check;

-- Both switches hold for this connection only, and the statements below run on the same one.
PRAGMA foreign_keys = OFF;

PRAGMA legacy_alter_table = ON;

DROP VIEW IF EXISTS tasks_visible;

DROP INDEX IF EXISTS idx_tasks_user_state;

DROP INDEX IF EXISTS idx_tasks_user_planned;

DROP INDEX IF EXISTS idx_tasks_user_due;

DROP INDEX IF EXISTS idx_tasks_user_next_action;

DROP INDEX IF EXISTS idx_tasks_project;

DROP INDEX IF EXISTS idx_tasks_parent;

DROP INDEX IF EXISTS idx_tasks_daily_position;

DROP INDEX IF EXISTS idx_tasks_tree_siblings;

DROP INDEX IF EXISTS idx_tasks_backlog;

DROP INDEX IF EXISTS idx_tasks_chain_id;

ALTER TABLE tasks RENAME TO _tasks_pre_lifecycle_separation;

CREATE TABLE tasks (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  project_id TEXT NOT NULL REFERENCES projects (id),
  parent_task_id TEXT REFERENCES tasks (id),
  title TEXT NOT NULL,
  description TEXT,
  state TEXT,
  task_type TEXT NOT NULL DEFAULT 'one_off',
  recurrence_rule TEXT,
  energy_level TEXT,
  time_estimate INTEGER,
  is_next_action INTEGER NOT NULL DEFAULT 1,
  next_action_set_by TEXT NOT NULL DEFAULT 'system',
  needs_breakdown INTEGER NOT NULL DEFAULT 0,
  tree_position TEXT NOT NULL,
  flat_position TEXT,
  daily_position TEXT,
  is_progress INTEGER NOT NULL DEFAULT 0,
  due_date TEXT,
  planned_date TEXT,
  completion_logged_at TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT,
  waiting_for TEXT,
  last_generated_date TEXT,
  chain_id TEXT REFERENCES tasks (id),
  routine_task_state TEXT,
  is_below_fold INTEGER NOT NULL DEFAULT 0
);

INSERT INTO tasks (
  id, user_id, project_id, parent_task_id, title, description, state, task_type, recurrence_rule,
  energy_level, time_estimate, is_next_action, next_action_set_by, needs_breakdown, tree_position,
  flat_position, daily_position, is_progress, due_date, planned_date, completion_logged_at, created_at,
  updated_at, deleted_at, waiting_for, last_generated_date, chain_id, routine_task_state, is_below_fold
)
SELECT
  o.id, o.user_id, o.project_id, o.parent_task_id, o.title, o.description,
  CASE WHEN p.project_type = 'routine' THEN NULL ELSE o.state END,
  o.task_type, o.recurrence_rule, o.energy_level, o.time_estimate, o.is_next_action, o.next_action_set_by,
  o.needs_breakdown, o.tree_position, o.flat_position, o.daily_position, o.is_progress, o.due_date,
  o.planned_date, o.completion_logged_at, o.created_at, o.updated_at, o.deleted_at, o.waiting_for,
  o.last_generated_date, o.chain_id,
  CASE WHEN p.project_type = 'routine' THEN o.routine_task_state ELSE NULL END,
  o.is_below_fold
FROM _tasks_pre_lifecycle_separation o
JOIN projects p ON p.id = o.project_id;

DROP TABLE _tasks_pre_lifecycle_separation;

CREATE INDEX IF NOT EXISTS idx_tasks_user_state ON tasks (user_id, state) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_user_planned ON tasks (user_id, planned_date) WHERE state = 'active' AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_user_due ON tasks (user_id, due_date) WHERE state = 'active' AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_user_next_action ON tasks (user_id, is_next_action) WHERE is_next_action = 1 AND state = 'active' AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_project ON tasks (project_id) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_parent ON tasks (parent_task_id) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_daily_position ON tasks (daily_position) WHERE daily_position IS NOT NULL AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_tree_siblings ON tasks (parent_task_id, tree_position) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_backlog ON tasks (project_id, flat_position) WHERE flat_position IS NOT NULL AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_chain_id ON tasks (chain_id) WHERE chain_id IS NOT NULL AND deleted_at IS NULL;

CREATE VIEW tasks_visible AS SELECT * FROM tasks WHERE deleted_at IS NULL;

PRAGMA legacy_alter_table = OFF;

PRAGMA foreign_keys = ON;
