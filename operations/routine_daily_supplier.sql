-- The next item of every routine that takes part in daily planning.
-- op: routine_daily_supplier.select_tasks select
SELECT t.*, 1 AS is_routine FROM tasks t JOIN projects p ON p.id = t.project_id WHERE t.user_id = ? AND t.deleted_at IS NULL AND t.task_type = 'recurring' AND p.project_type = 'routine' AND p.planning_enabled = 1 AND p.deleted_at IS NULL ORDER BY p.position, t.tree_position
-- op: routine_daily_supplier.update_tasks_date_column execute
-- slot: {"name": "date_column", "kind": "single", "allowed": ["due_date", "planned_date"]}
UPDATE tasks SET {date_column} = ?, updated_at = datetime('now') WHERE id = ?
