CREATE TABLE IF NOT EXISTS task_blockers (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES tasks (id),
  blocker_type TEXT NOT NULL CHECK (blocker_type IN ('task', 'text')),
  blocker_task_id TEXT REFERENCES tasks (id),
  blocker_text TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  CHECK ((blocker_type = 'task' AND blocker_task_id IS NOT NULL) OR (blocker_type = 'text' AND blocker_text IS NOT NULL))
);

CREATE INDEX IF NOT EXISTS idx_task_blockers_task ON task_blockers (task_id);

CREATE INDEX IF NOT EXISTS idx_task_blockers_blocker_task ON task_blockers (blocker_task_id) WHERE blocker_task_id IS NOT NULL;

-- The NOT EXISTS guards keep a repeated run from copying a blocker twice.
INSERT INTO task_blockers (id, task_id, blocker_type, blocker_task_id)
SELECT hex(randomblob(16)), t.id, 'task', t.blocked_by_task_id
FROM tasks t
WHERE t.deleted_at IS NULL AND t.blocked_by_task_id IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM task_blockers b WHERE b.task_id = t.id AND b.blocker_type = 'task' AND b.blocker_task_id = t.blocked_by_task_id);

INSERT INTO task_blockers (id, task_id, blocker_type, blocker_text)
SELECT hex(randomblob(16)), t.id, 'text', t.blocked_by_text
FROM tasks t
WHERE t.deleted_at IS NULL AND t.blocked_by_text IS NOT NULL AND t.blocked_by_text != ''
  AND NOT EXISTS (SELECT 1 FROM task_blockers b WHERE b.task_id = t.id AND b.blocker_type = 'text' AND b.blocker_text = t.blocked_by_text);
