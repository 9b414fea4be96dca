ALTER TABLE tasks ADD COLUMN last_generated_date TEXT;

ALTER TABLE tasks ADD COLUMN recurrence_parent_id TEXT REFERENCES tasks (id);

CREATE INDEX IF NOT EXISTS idx_tasks_recurrence_parent ON tasks (recurrence_parent_id) WHERE recurrence_parent_id IS NOT NULL AND deleted_at IS NULL;

CREATE VIEW IF NOT EXISTS tasks_visible AS SELECT * FROM tasks WHERE deleted_at IS NULL AND (task_type = 'one_off' OR task_type IS NULL);
