-- op: task_tree.select_subtree_3 select
WITH RECURSIVE subtree AS ( SELECT id, state, routine_task_state FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL AND archived = 0 UNION ALL SELECT t.id, t.state, t.routine_task_state FROM tasks t JOIN subtree s ON t.parent_task_id = s.id WHERE t.deleted_at IS NULL AND t.archived = 0 ) SELECT state, routine_task_state FROM subtree
-- op: task_tree.select_tasks_3 select
SELECT state, routine_task_state FROM tasks WHERE project_id = ? AND deleted_at IS NULL AND archived = 0
-- op: task_tree.update_tasks_2 execute
UPDATE tasks SET needs_breakdown = ?, updated_at = datetime('now') WHERE id = ?
