-- The next item of every routine that takes part in daily planning.
-- The routine read starts from the few routine projects (CROSS JOIN keeps that order): started from
-- the user's tasks, it walked every task of the file at each placement pass.
-- op: routine_daily_supplier.select_tasks select
SELECT t.*, 1 AS is_routine FROM projects p CROSS JOIN tasks t ON p.id = t.project_id WHERE t.user_id = ? AND t.deleted_at IS NULL AND t.task_type = 'recurring' AND p.project_type = 'routine' AND p.planning_enabled = 1 AND p.deleted_at IS NULL ORDER BY p.position, t.tree_position
-- op: routine_daily_supplier.update_tasks_date_column execute
-- slot: {"name": "date_column", "kind": "single", "allowed": ["due_date", "planned_date"]}
UPDATE tasks SET {date_column} = ?, updated_at = datetime('now') WHERE id = ?
