-- The daily archive of finished tasks and the restore of archived ones. The restores touch only
-- archived rows.
-- op: archive.select_tasks select
SELECT p.project_type FROM tasks t JOIN projects p ON t.project_id = p.id WHERE t.id = ? AND t.deleted_at IS NULL
-- op: archive.select_tasks_2 select
SELECT p.project_type, t.archived FROM tasks t JOIN projects p ON t.project_id = p.id WHERE t.id = ? AND t.deleted_at IS NULL
-- op: archive.with_misc select
WITH RECURSIVE subtree AS ( SELECT id, archived FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL UNION ALL SELECT t.id, t.archived FROM tasks t JOIN subtree s ON t.parent_task_id = s.id WHERE t.deleted_at IS NULL ) SELECT id FROM subtree WHERE archived = 1
-- op: archive.with_misc_2 select
WITH RECURSIVE subtree AS ( SELECT id FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL UNION ALL SELECT t.id FROM tasks t JOIN subtree s ON t.parent_task_id = s.id WHERE t.deleted_at IS NULL ) SELECT t.id, t.archived, t.state, t.completion_logged_at, t.resolved_date, t.is_next_action FROM subtree s JOIN tasks t ON t.id = s.id WHERE t.archived = 1
-- op: archive.select_user_preferences select
SELECT archive_after_days, last_archive_run FROM user_preferences WHERE id = 1
-- op: archive.select_misc select
SELECT date('now') AS today
-- op: archive.select_tasks_4 select
SELECT COUNT(*) AS count FROM tasks t JOIN projects p ON p.id = t.project_id WHERE t.state IN ('completed', 'cancelled') AND t.archived = 0 AND t.deleted_at IS NULL AND p.project_type != 'routine' AND t.completion_logged_at IS NOT NULL AND date(t.completion_logged_at) < date('now', '-' || CAST(? AS INTEGER) || ' days')
-- op: archive.with_misc_3 select
WITH RECURSIVE archived AS ( SELECT * FROM tasks WHERE project_id = ? AND archived = 1 AND deleted_at IS NULL ), ancestors(id) AS ( SELECT parent_task_id FROM archived WHERE parent_task_id IS NOT NULL UNION SELECT t.parent_task_id FROM tasks t JOIN ancestors a ON t.id = a.id WHERE t.parent_task_id IS NOT NULL ) SELECT *, 0 AS is_ghost FROM archived UNION ALL SELECT *, 1 AS is_ghost FROM tasks WHERE id IN (SELECT id FROM ancestors) AND archived = 0 AND deleted_at IS NULL ORDER BY tree_position
-- op: archive.select_tasks_5 select
SELECT 1 AS found FROM tasks WHERE project_id = ? AND archived = 1 AND deleted_at IS NULL LIMIT 1
-- op: archive.select_tasks_3 select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT id, archived, state, completion_logged_at, resolved_date, is_next_action FROM tasks WHERE id IN ({ids}) AND deleted_at IS NULL
-- op: archive.update_tasks execute
UPDATE tasks SET archived = 1, updated_at = datetime('now') WHERE id = ?
-- op: archive.update_tasks_3 execute
UPDATE tasks SET archived = 0, state = 'active', completion_logged_at = NULL, resolved_date = NULL, is_next_action = 0, updated_at = datetime('now') WHERE id = ? AND archived = 1
-- op: archive.update_tasks_4 execute
UPDATE tasks SET archived = 1, updated_at = datetime('now') WHERE id IN ( SELECT t.id FROM tasks t JOIN projects p ON p.id = t.project_id WHERE t.state IN ('completed', 'cancelled') AND t.archived = 0 AND t.deleted_at IS NULL AND p.project_type != 'routine' AND t.completion_logged_at IS NOT NULL AND date(t.completion_logged_at) < date('now', '-' || CAST(? AS INTEGER) || ' days') )
-- op: archive.update_user_preferences execute
UPDATE user_preferences SET last_archive_run = ?, updated_at = datetime('now') WHERE id = 1
-- op: archive.update_tasks_2 execute
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
UPDATE tasks SET archived = 0, state = 'active', completion_logged_at = NULL, resolved_date = NULL, is_next_action = 0, updated_at = datetime('now') WHERE id IN ({ids}) AND archived = 1
-- op: archive.update_tasks_5 execute
UPDATE tasks SET archived = ?, updated_at = datetime('now') WHERE id = ?
-- op: archive.update_tasks_6 execute
UPDATE tasks SET archived = ?, state = ?, completion_logged_at = ?, resolved_date = ?, is_next_action = ?, updated_at = datetime('now') WHERE id = ?
-- op: archive.update_tasks_7 execute
UPDATE tasks SET archived = 0, state = 'active', completion_logged_at = NULL, resolved_date = NULL, is_next_action = 0, updated_at = datetime('now') WHERE id = ? AND archived = 1
