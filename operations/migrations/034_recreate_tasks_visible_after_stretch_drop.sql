DROP VIEW IF EXISTS tasks_visible;

CREATE VIEW tasks_visible AS SELECT * FROM tasks WHERE deleted_at IS NULL AND (task_type IN ('one_off', 'recurring') OR task_type IS NULL);
