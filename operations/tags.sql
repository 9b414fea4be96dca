-- Tags, their links to tasks and projects, and the per-tag flags.
-- op: tags.select_tags select
SELECT * FROM tags WHERE user_id = ? AND deleted_at IS NULL ORDER BY position
-- op: tags.select_tags_2 select
SELECT * FROM tags WHERE id = ? AND user_id = ?
-- op: tags.select_tasks select
SELECT id FROM tasks WHERE id = ? AND user_id = ? AND deleted_at IS NULL
-- op: tags.select_projects select
SELECT id FROM projects WHERE id = ? AND user_id = ? AND deleted_at IS NULL
-- op: tags.select_tasks_by_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
SELECT id FROM tasks WHERE id IN ({ids}) AND user_id = ?
-- op: tags.select_tags_3 select
SELECT id FROM tags WHERE user_id = ? AND name = ? AND deleted_at IS NULL
-- op: tags.select_tags_4 select
SELECT * FROM tags WHERE id = ?
-- op: tags.select_tags_5 select
SELECT * FROM tags WHERE id = ? AND user_id = ?
-- op: tags.select_tags_6 select
SELECT * FROM tags WHERE id = ? AND user_id = ? AND deleted_at IS NULL
-- op: tags.select_tags_7 select
SELECT id FROM tags WHERE user_id = ? AND name = ? AND id != ? AND deleted_at IS NULL
-- op: tags.select_tags_8 select
SELECT position FROM tags WHERE id = ? AND user_id = ?
-- op: tags.select_tags_9 select
SELECT tg.* FROM tags tg JOIN task_tags tt ON tt.tag_id = tg.id WHERE tt.task_id = ? AND tg.user_id = ? AND tg.deleted_at IS NULL ORDER BY tg.position
-- op: tags.select_tags_10 select
SELECT tg.* FROM tags tg JOIN project_tags pt ON pt.tag_id = tg.id WHERE pt.project_id = ? AND tg.user_id = ? AND tg.deleted_at IS NULL ORDER BY tg.position
-- op: tags.select_tags_11 select
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
SELECT tg.*, tt.task_id FROM tags tg JOIN task_tags tt ON tt.tag_id = tg.id WHERE tt.task_id IN ({ids}) AND tg.user_id = ? AND tg.deleted_at IS NULL ORDER BY tg.position
-- op: tags.select_project_task_tags select
SELECT tg.*, tt.task_id FROM tasks_visible t JOIN task_tags tt ON tt.task_id = t.id JOIN tags tg ON tg.id = tt.tag_id WHERE t.project_id = ?1 AND t.user_id = ?2 AND tg.user_id = ?2 AND tg.deleted_at IS NULL ORDER BY tg.position
-- op: tags.select_task_tags select
SELECT COUNT(*) as cnt FROM task_tags tt JOIN tasks t ON tt.task_id = t.id JOIN tags tg ON tt.tag_id = tg.id WHERE tt.tag_id = ? AND tg.user_id = ? AND t.deleted_at IS NULL
-- op: tags.select_tasks_2 select
SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks t JOIN task_tags tt ON t.id = tt.task_id JOIN projects p ON t.project_id = p.id WHERE tt.tag_id = ? AND t.user_id = ? AND t.deleted_at IS NULL AND t.archived = 0 AND p.status != 'invisible' AND p.deleted_at IS NULL ORDER BY t.flat_position
-- op: tags.select_task_tags_2 select
SELECT tt.tag_id, COUNT(*) as cnt FROM task_tags tt JOIN tasks t ON tt.task_id = t.id JOIN tags tg ON tt.tag_id = tg.id WHERE t.deleted_at IS NULL AND tg.deleted_at IS NULL AND tg.user_id = ? GROUP BY tt.tag_id
-- op: tags.select_tags_12 select
SELECT * FROM tags WHERE user_id = ? AND deleted_at IS NULL AND name LIKE ? ESCAPE '\' ORDER BY CASE WHEN name LIKE ? ESCAPE '\' THEN 0 ELSE 1 END, name LIMIT 10
-- op: tags.insert_into_tags execute
INSERT INTO tags (id, user_id, name, position, inheritable, show_in_sidebar) VALUES (?, ?, ?, ?, ?, ?)
-- op: tags.update_tags execute
UPDATE tags SET deleted_at = datetime('now') WHERE id = ?
-- op: tags.update_tags_2 execute
UPDATE tags SET deleted_at = NULL WHERE id = ?
-- op: tags.update_tags_3 execute
UPDATE tags SET deleted_at = ?, updated_at = datetime('now') WHERE id = ?
-- op: tags.delete_from_task_tags execute
DELETE FROM task_tags WHERE task_id = ? AND tag_id = ?
-- op: tags.insert_into_task_tags execute
INSERT OR IGNORE INTO task_tags (task_id, tag_id) VALUES (?, ?)
-- op: tags.delete_from_project_tags execute
DELETE FROM project_tags WHERE project_id = ? AND tag_id = ?
-- op: tags.insert_into_project_tags execute
INSERT OR IGNORE INTO project_tags (project_id, tag_id) VALUES (?, ?)
-- op: tags.update_tags_4 execute
UPDATE tags SET name = ?, updated_at = datetime('now') WHERE id = ?
-- op: tags.delete_from_task_tags_by_ids execute
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
DELETE FROM task_tags WHERE tag_id = ? AND task_id IN ({ids})
-- op: tags.delete_from_project_tags_by_ids execute
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
DELETE FROM project_tags WHERE tag_id = ? AND project_id IN ({ids})
-- op: tags.update_tags_5 execute
UPDATE tags SET deleted_at = NULL, updated_at = datetime('now') WHERE id = ?
-- op: tags.insert_into_task_tags_2 execute
INSERT OR IGNORE INTO task_tags (task_id, tag_id, created_at) SELECT task_id, ?, ? FROM task_tags WHERE tag_id = ?
-- op: tags.delete_from_task_tags_2 execute
DELETE FROM task_tags WHERE tag_id = ?
-- op: tags.insert_into_project_tags_2 execute
INSERT OR IGNORE INTO project_tags (project_id, tag_id) SELECT project_id, ? FROM project_tags WHERE tag_id = ?
-- op: tags.delete_from_project_tags_2 execute
DELETE FROM project_tags WHERE tag_id = ?
-- op: tags.update_tags_6 execute
UPDATE tags SET inheritable = ?, updated_at = datetime('now') WHERE id = ?
-- op: tags.update_tags_7 execute
UPDATE tags SET show_in_sidebar = ?, updated_at = datetime('now') WHERE id = ?
-- op: tags.update_tags_8 execute
UPDATE tags SET position = ?, updated_at = datetime('now') WHERE id = ?
