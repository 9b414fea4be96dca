CREATE INDEX IF NOT EXISTS idx_tasks_parent_all ON tasks (parent_task_id);
