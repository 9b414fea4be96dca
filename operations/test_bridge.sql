-- op: test_bridge.select_projects_all select
SELECT id, name FROM projects WHERE deleted_at IS NULL
-- op: test_bridge.select_task_recurrence_state select
SELECT task_type, recurrence_rule, planned_date, due_date FROM tasks WHERE id = ?
-- op: test_bridge.select_project_id_by_name select
SELECT id FROM projects WHERE name = ? AND deleted_at IS NULL LIMIT 1
-- op: test_bridge.select_task_by_id select
SELECT id FROM tasks WHERE id = ? AND deleted_at IS NULL
-- op: test_bridge.select_task_id_by_title_latest select
SELECT id FROM tasks WHERE title = ? AND deleted_at IS NULL ORDER BY created_at DESC LIMIT 1
-- op: test_bridge.delete_task_blockers execute
DELETE FROM task_blockers
-- op: test_bridge.delete_task_tags execute
DELETE FROM task_tags
-- op: test_bridge.delete_project_tags execute
DELETE FROM project_tags
-- op: test_bridge.delete_view_preferences execute
DELETE FROM view_preferences
-- op: test_bridge.delete_tasks execute
DELETE FROM tasks
-- op: test_bridge.delete_projects_non_inbox execute
DELETE FROM projects WHERE is_inbox = 0
-- op: test_bridge.delete_tags execute
DELETE FROM tags
-- op: test_bridge.reset_inbox_planning_defaults execute
UPDATE projects SET planning_enabled = 0, planning_task_count = 3, include_progress_task = 0 WHERE is_inbox = 1
-- op: test_bridge.update_saved_view_available_in_daily_planning execute
UPDATE saved_views SET available_in_daily_planning = 1 WHERE id = ?
-- op: test_bridge.select_daily_tasks_ordered select
SELECT id, title, daily_position FROM tasks WHERE daily_position IS NOT NULL ORDER BY daily_position
-- op: test_bridge.select_daily_task_ids_ordered select
SELECT id FROM tasks WHERE daily_position IS NOT NULL AND deleted_at IS NULL ORDER BY daily_position
-- op: test_bridge.update_task_below_fold execute
UPDATE tasks SET is_below_fold = ? WHERE id = ?
-- op: test_bridge.select_task_project_id_by_title_latest select
SELECT project_id FROM tasks WHERE title = ? AND deleted_at IS NULL ORDER BY created_at DESC LIMIT 1
-- op: test_bridge.select_task_id_state_by_title_latest select
SELECT id, state FROM tasks WHERE title = ? AND deleted_at IS NULL ORDER BY created_at DESC LIMIT 1
-- op: test_bridge.select_descendant_states select
WITH RECURSIVE subtree AS ( SELECT id, state FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL UNION ALL SELECT t.id, t.state FROM tasks t JOIN subtree s ON t.parent_task_id = s.id WHERE t.deleted_at IS NULL ) SELECT state FROM subtree
-- op: test_bridge.archive_task_fixed_3days execute
UPDATE tasks SET archived = 1, state = 'completed', completion_logged_at = datetime('now', '-3 days'), resolved_date = date('now', '-3 days'), updated_at = datetime('now') WHERE id = ?
-- op: test_bridge.select_task_id_by_title_and_project select
SELECT id FROM tasks WHERE title = ? AND project_id = ? AND deleted_at IS NULL LIMIT 1
-- op: test_bridge.archive_task_days_ago execute
UPDATE tasks SET archived = 1, state = 'completed', completion_logged_at = datetime('now', '-' || ? || ' days'), resolved_date = date('now', '-' || ? || ' days'), updated_at = datetime('now') WHERE id = ?
-- op: test_bridge.archive_task_fixed_2024_03_15 execute
UPDATE tasks SET archived = 1, state = 'completed', completion_logged_at = '2024-03-15 12:00:00', resolved_date = '2024-03-15', updated_at = datetime('now') WHERE id = ?
-- op: test_bridge.soft_delete_task execute
UPDATE tasks SET deleted_at = datetime('now') WHERE id = ?
-- op: test_bridge.select_task_id_by_title_limit1 select
SELECT id FROM tasks WHERE title = ? AND deleted_at IS NULL LIMIT 1
