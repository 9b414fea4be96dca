-- The daily planning: thresholds, the projects offered, the tasks placed and the below-fold flags.
-- op: planning.select_user_preferences select
SELECT stretch_count_threshold, stretch_time_threshold FROM user_preferences WHERE id = 1
-- op: planning.select_projects select
SELECT p.*, (SELECT COUNT(*) FROM tasks t WHERE t.project_id = p.id AND t.daily_position IS NOT NULL AND t.deleted_at IS NULL AND t.archived = 0) AS hasNewTasks FROM projects p WHERE p.user_id = ? AND p.status = 'active' AND p.deleted_at IS NULL AND (p.planning_enabled = 1 OR EXISTS (SELECT 1 FROM tasks t WHERE t.project_id = p.id AND t.daily_position IS NOT NULL AND t.deleted_at IS NULL AND t.archived = 0)) ORDER BY p.position
-- op: planning.select_projects_2 select
SELECT p.*, 0 AS hasNewTasks FROM projects p WHERE p.user_id = ? AND p.status = 'active' AND p.deleted_at IS NULL ORDER BY p.position
-- op: planning.select_tasks_by_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT * FROM tasks WHERE project_id IN ({ids}) AND task_type = 'recurring' AND deleted_at IS NULL ORDER BY project_id, tree_position
-- op: planning.select_tasks select
SELECT * FROM tasks WHERE project_id = ? AND is_next_action = 1 AND state = 'active' AND deleted_at IS NULL AND archived = 0 ORDER BY CASE WHEN flat_position IS NOT NULL THEN 0 ELSE 1 END, flat_position LIMIT ?
-- op: planning.select_tasks_2 select
SELECT * FROM tasks WHERE project_id = ? AND is_next_action = 1 AND state = 'active' AND deleted_at IS NULL AND archived = 0 ORDER BY CASE WHEN flat_position IS NOT NULL THEN 0 ELSE 1 END, flat_position
-- op: planning.select_tasks_3 select
SELECT id, daily_position FROM tasks WHERE user_id = ? AND daily_position IS NOT NULL AND deleted_at IS NULL AND archived = 0 ORDER BY daily_position
-- op: planning.select_projects_3 select
SELECT name, project_type, include_progress_task FROM projects WHERE id = ?
-- op: planning.select_tasks_4 select
SELECT COUNT(*) AS count FROM tasks WHERE project_id = ? AND routine_task_state = 'pending' AND deleted_at IS NULL
-- op: planning.select_tasks_5 select
SELECT * FROM tasks WHERE project_id = ? AND task_type = 'recurring' AND deleted_at IS NULL ORDER BY tree_position
-- op: planning.select_tasks_6 select
SELECT * FROM tasks WHERE project_id = ? AND routine_task_state = 'pending' AND is_next_action = 1 AND deleted_at IS NULL ORDER BY tree_position LIMIT 1
-- op: planning.select_saved_views_by_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT id, daily_planning_selected FROM saved_views WHERE id IN ({ids})
-- op: planning.select_tasks_7 select
SELECT id, is_below_fold FROM tasks WHERE user_id = ? AND daily_position IS NOT NULL AND deleted_at IS NULL AND archived = 0 ORDER BY daily_position
-- op: planning.update_projects execute
UPDATE projects SET planning_enabled = 1 WHERE id = ?
-- op: planning.update_projects_2 execute
UPDATE projects SET planning_enabled = 0 WHERE id = ?
-- op: planning.insert_into_tasks execute
INSERT INTO tasks (id, user_id, project_id, title, is_progress, daily_position, tree_position, state) VALUES (?, ?, ?, ?, 1, ?, ?, 'active')
-- op: planning.update_projects_3 execute
-- slot: {"name": "set_clause", "kind": "columnSetClause", "allowed": ["planning_task_count", "planning_time_allocation", "planning_mode", "planning_enabled"]}
UPDATE projects SET {set_clause}, updated_at = datetime('now') WHERE id = ?
-- op: planning.update_tasks execute
UPDATE tasks SET is_below_fold = ?, updated_at = datetime('now') WHERE id = ?
-- op: planning.update_tasks_2 execute
UPDATE tasks SET daily_position = ?, updated_at = datetime('now') WHERE id = ?
-- op: planning.update_tasks_3 execute
UPDATE tasks SET removed_from_daily_on = ?, updated_at = datetime('now') WHERE id = ?
-- op: planning.update_saved_views execute
UPDATE saved_views SET daily_planning_selected = ? WHERE id = ?
-- op: planning.delete_from_tasks execute
DELETE FROM tasks WHERE id = ?
