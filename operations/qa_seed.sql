-- The reset of all data empties each table outright (soft-deleted rows too), children before
-- parents; the tutorial's roll-back removes single rows it made.
-- op: qa_seed.delete_blocker_removal_captures execute
DELETE FROM blocker_removal_captures
-- op: qa_seed.delete_task_blockers execute
DELETE FROM task_blockers
-- op: qa_seed.delete_task_tags execute
DELETE FROM task_tags
-- op: qa_seed.delete_project_tags execute
DELETE FROM project_tags
-- op: qa_seed.update_tasks_null_parent execute
UPDATE tasks SET parent_task_id = NULL
-- op: qa_seed.update_tasks_null_chain execute
UPDATE tasks SET chain_id = NULL
-- op: qa_seed.delete_tasks execute
DELETE FROM tasks
-- op: qa_seed.delete_saved_views execute
DELETE FROM saved_views
-- op: qa_seed.delete_view_preferences execute
DELETE FROM view_preferences
-- op: qa_seed.delete_view_column_configs execute
DELETE FROM view_column_configs
-- op: qa_seed.delete_projects execute
DELETE FROM projects
-- op: qa_seed.delete_domains execute
DELETE FROM domains
-- op: qa_seed.delete_tags execute
DELETE FROM tags
-- op: qa_seed.delete_ai_consent execute
DELETE FROM ai_consent
-- op: qa_seed.delete_user_preferences execute
DELETE FROM user_preferences
-- op: qa_seed.archive_task_row execute
UPDATE tasks SET state = ?, completion_logged_at = ?, archived = 1, updated_at = datetime('now') WHERE id = ?
-- op: qa_seed.update_saved_views_sidebar_planning execute
UPDATE saved_views SET show_in_sidebar = 1, available_in_daily_planning = ? WHERE id = ?
-- op: qa_seed.delete_project_by_id execute
DELETE FROM projects WHERE id = ?
-- op: qa_seed.delete_task_by_id execute
DELETE FROM tasks WHERE id = ?
-- op: qa_seed.delete_tag_by_id execute
DELETE FROM tags WHERE id = ?
-- op: qa_seed.delete_view_preference_by_entity execute
DELETE FROM view_preferences WHERE user_id = ? AND entity_type = ? AND entity_id = ? AND preference_key = ?
-- op: qa_seed.begin execute
BEGIN IMMEDIATE
-- op: qa_seed.commit execute
COMMIT
-- op: qa_seed.rollback execute
ROLLBACK
