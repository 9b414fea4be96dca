DROP INDEX IF EXISTS idx_task_blockers_user;

-- Without its column a soft-deleted blocker would count again, so it goes first.
DELETE FROM task_blockers WHERE deleted_at IS NOT NULL;

ALTER TABLE task_blockers DROP COLUMN deleted_at;

CREATE INDEX IF NOT EXISTS idx_task_blockers_user ON task_blockers (user_id);
