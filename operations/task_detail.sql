-- The task page's own read: the ids a task may not be re-parented under (its undeleted descendants).
-- op: task_detail.with_misc select
WITH RECURSIVE descendants(id) AS ( SELECT id FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL UNION SELECT t.id FROM tasks t JOIN descendants d ON t.parent_task_id = d.id WHERE t.deleted_at IS NULL ) SELECT id FROM descendants
