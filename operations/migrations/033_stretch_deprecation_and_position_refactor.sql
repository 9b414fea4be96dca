DROP VIEW IF EXISTS tasks_visible;

ALTER TABLE tasks DROP COLUMN is_stretch;

ALTER TABLE tasks RENAME COLUMN position TO tree_position;

ALTER TABLE tasks RENAME COLUMN project_priority TO flat_position;

CREATE VIEW tasks_visible AS SELECT * FROM tasks WHERE deleted_at IS NULL AND (task_type IN ('one_off', 'recurring') OR task_type IS NULL);
