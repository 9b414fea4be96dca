-- op: tags.select_tasks_by_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
SELECT id FROM tasks WHERE id IN ({ids}) AND user_id = ?
-- op: tags.select_task_tags select
SELECT COUNT(*) as cnt FROM task_tags tt JOIN tasks t ON tt.task_id = t.id JOIN tags tg ON tt.tag_id = tg.id WHERE tt.tag_id = ? AND tg.user_id = ? AND t.deleted_at IS NULL
-- op: tags.select_tasks_2 select
SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks t JOIN task_tags tt ON t.id = tt.task_id JOIN projects p ON t.project_id = p.id WHERE tt.tag_id = ? AND t.user_id = ? AND t.deleted_at IS NULL AND t.archived = 0 AND p.status != 'invisible' AND p.deleted_at IS NULL ORDER BY t.flat_position
-- op: tags.select_task_tags_2 select
SELECT tt.tag_id, COUNT(*) as cnt FROM task_tags tt JOIN tasks t ON tt.task_id = t.id JOIN tags tg ON tt.tag_id = tg.id WHERE t.deleted_at IS NULL AND tg.deleted_at IS NULL AND tg.user_id = ? GROUP BY tt.tag_id
