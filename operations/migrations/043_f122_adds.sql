ALTER TABLE projects ADD COLUMN current_cycle_first_completion_at TEXT;

ALTER TABLE projects ADD COLUMN include_progress_task INTEGER NOT NULL DEFAULT 0;
