ALTER TABLE task_blockers ADD COLUMN user_id TEXT NOT NULL DEFAULT 'local-user';

ALTER TABLE task_blockers ADD COLUMN updated_at TEXT NOT NULL DEFAULT '';

ALTER TABLE task_blockers ADD COLUMN deleted_at TEXT;

UPDATE task_blockers SET updated_at = datetime('now') WHERE updated_at = '';

CREATE INDEX IF NOT EXISTS idx_task_blockers_user ON task_blockers (user_id) WHERE deleted_at IS NULL;
