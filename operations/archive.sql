-- op: archive.select_tasks select
SELECT p.project_type FROM tasks t JOIN projects p ON t.project_id = p.id WHERE t.id = ? AND t.deleted_at IS NULL
-- op: archive.update_tasks execute
UPDATE tasks SET archived = 1, updated_at = datetime('now') WHERE id = ?
-- op: archive.update_tasks_5 execute
UPDATE tasks SET archived = ?, updated_at = datetime('now') WHERE id = ?
