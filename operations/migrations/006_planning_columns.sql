ALTER TABLE projects ADD COLUMN planning_task_count INTEGER NOT NULL DEFAULT 3;

ALTER TABLE projects ADD COLUMN planning_time_allocation INTEGER;

ALTER TABLE projects ADD COLUMN planning_mode TEXT NOT NULL DEFAULT 'count';

ALTER TABLE projects ADD COLUMN planning_enabled INTEGER NOT NULL DEFAULT 0;

ALTER TABLE projects ADD COLUMN view_mode TEXT DEFAULT 'flat';
