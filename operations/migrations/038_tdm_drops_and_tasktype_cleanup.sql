DROP TABLE IF EXISTS _tdm_tasktype_safety_check;

CREATE TABLE _tdm_tasktype_safety_check (retired_count INTEGER NOT NULL CHECK (retired_count = 0));

INSERT INTO _tdm_tasktype_safety_check (retired_count)
SELECT COUNT(*) FROM tasks WHERE deleted_at IS NULL AND task_type IN ('recurring_date', 'recurring_interval');

DROP TABLE _tdm_tasktype_safety_check;

DROP VIEW IF EXISTS tasks_visible;

DROP INDEX IF EXISTS idx_tasks_blocker;

ALTER TABLE tasks DROP COLUMN is_section;

ALTER TABLE tasks DROP COLUMN blocked_by_text;

ALTER TABLE tasks DROP COLUMN blocked_by_task_id;

CREATE VIEW tasks_visible AS SELECT * FROM tasks WHERE deleted_at IS NULL;
