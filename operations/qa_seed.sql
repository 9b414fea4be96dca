-- op: qa_seed.archive_task_row execute
UPDATE tasks SET state = ?, completion_logged_at = ?, archived = 1, updated_at = datetime('now') WHERE id = ?
-- op: qa_seed.update_saved_views_sidebar_planning execute
UPDATE saved_views SET show_in_sidebar = 1, available_in_daily_planning = ? WHERE id = ?
