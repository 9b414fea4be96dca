DROP INDEX IF EXISTS idx_task_blockers_user;

ALTER TABLE task_blockers DROP COLUMN deleted_at;

CREATE INDEX IF NOT EXISTS idx_task_blockers_user ON task_blockers (user_id);
