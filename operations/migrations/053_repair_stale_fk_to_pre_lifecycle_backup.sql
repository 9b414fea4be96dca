PRAGMA foreign_keys = OFF;

PRAGMA legacy_alter_table = ON;

ALTER TABLE task_tags RENAME TO _task_tags_pre_fk_repair;

CREATE TABLE task_tags (
  task_id TEXT NOT NULL REFERENCES tasks (id),
  tag_id TEXT NOT NULL REFERENCES tags (id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  PRIMARY KEY (task_id, tag_id)
);

INSERT INTO task_tags (task_id, tag_id, created_at)
SELECT task_id, tag_id, created_at FROM _task_tags_pre_fk_repair;

DROP TABLE _task_tags_pre_fk_repair;

-- The rebuild drops the old table's indexes with it.
CREATE INDEX IF NOT EXISTS idx_task_tags_tag ON task_tags (tag_id);

ALTER TABLE task_blockers RENAME TO _task_blockers_pre_fk_repair;

CREATE TABLE task_blockers (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES tasks (id),
  blocker_type TEXT NOT NULL CHECK (blocker_type IN ('task', 'text')),
  blocker_task_id TEXT REFERENCES tasks (id),
  blocker_text TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  user_id TEXT NOT NULL DEFAULT 'local-user',
  updated_at TEXT NOT NULL DEFAULT '',
  CHECK ((blocker_type = 'task' AND blocker_task_id IS NOT NULL) OR (blocker_type = 'text' AND blocker_text IS NOT NULL))
);

INSERT INTO task_blockers (id, task_id, blocker_type, blocker_task_id, blocker_text, created_at, user_id, updated_at)
SELECT id, task_id, blocker_type, blocker_task_id, blocker_text, created_at, user_id, updated_at
FROM _task_blockers_pre_fk_repair;

DROP TABLE _task_blockers_pre_fk_repair;

CREATE INDEX IF NOT EXISTS idx_task_blockers_task ON task_blockers (task_id);

CREATE INDEX IF NOT EXISTS idx_task_blockers_blocker_task ON task_blockers (blocker_task_id) WHERE blocker_task_id IS NOT NULL;

CREATE INDEX IF NOT EXISTS idx_task_blockers_user ON task_blockers (user_id);

UPDATE tasks
SET is_next_action = 1, next_action_set_by = 'system', updated_at = datetime('now')
WHERE deleted_at IS NULL
  AND id = chain_id
  AND project_id IN (SELECT id FROM projects WHERE project_type = 'routine')
  AND NOT EXISTS (
    SELECT 1 FROM tasks c
    WHERE c.chain_id = tasks.chain_id AND c.deleted_at IS NULL AND c.is_next_action = 1
  );

PRAGMA legacy_alter_table = OFF;

PRAGMA foreign_keys = ON;
