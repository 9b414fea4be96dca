-- The snapshot of what the planning sheet may change, and its restore.
-- op: daily_planning.select_tasks select
SELECT id, daily_position, is_below_fold, flat_position FROM tasks WHERE user_id = ? AND deleted_at IS NULL
-- op: daily_planning.select_projects select
SELECT id, planning_enabled, planning_task_count, planning_time_allocation, planning_mode FROM projects WHERE user_id = ? AND deleted_at IS NULL
-- op: daily_planning.select_user_preferences select
SELECT stretch_count_threshold, stretch_time_threshold FROM user_preferences WHERE id = 1
-- op: daily_planning.select_tasks_2 select
SELECT id FROM tasks WHERE user_id = ? AND deleted_at IS NULL AND daily_position IS NOT NULL
-- op: daily_planning.update_tasks execute
UPDATE tasks SET daily_position = ?, is_below_fold = ?, flat_position = ?, updated_at = datetime('now') WHERE id = ?
-- op: daily_planning.update_tasks_2 execute
UPDATE tasks SET daily_position = NULL, is_below_fold = 0, updated_at = datetime('now') WHERE id = ?
-- op: daily_planning.update_projects execute
UPDATE projects SET planning_enabled = ?, planning_task_count = ?, planning_time_allocation = ?, planning_mode = ?, updated_at = datetime('now') WHERE id = ?
-- op: daily_planning.update_user_preferences execute
UPDATE user_preferences SET stretch_count_threshold = ?, stretch_time_threshold = ?, updated_at = datetime('now') WHERE id = 1
