DROP VIEW IF EXISTS tasks_visible;

DROP INDEX IF EXISTS idx_tasks_user_status;

DROP INDEX IF EXISTS idx_tasks_user_planned;

DROP INDEX IF EXISTS idx_tasks_user_due;

DROP INDEX IF EXISTS idx_tasks_user_next_action;

DROP INDEX IF EXISTS idx_tasks_recurrence_parent;

ALTER TABLE tasks RENAME COLUMN status TO state;

ALTER TABLE tasks RENAME COLUMN recurrence_parent_id TO chain_id;

CREATE INDEX IF NOT EXISTS idx_tasks_user_state ON tasks (user_id, state) WHERE deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_user_planned ON tasks (user_id, planned_date) WHERE state = 'active' AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_user_due ON tasks (user_id, due_date) WHERE state = 'active' AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_user_next_action ON tasks (user_id, is_next_action) WHERE is_next_action = 1 AND state = 'active' AND deleted_at IS NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_chain_id ON tasks (chain_id) WHERE chain_id IS NOT NULL AND deleted_at IS NULL;

CREATE VIEW tasks_visible AS SELECT * FROM tasks WHERE deleted_at IS NULL AND (task_type IN ('one_off', 'recurring') OR task_type IS NULL);
