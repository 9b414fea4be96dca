-- The task tree: nesting, ancestors and the subtree walks. Walks are cycle-safe.
-- op: task_tree.select_tasks select
SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks t JOIN projects p ON p.id = t.project_id WHERE t.project_id = ? AND t.deleted_at IS NULL AND t.archived = 0 ORDER BY t.tree_position, t.id
-- op: task_tree.select_subtree select
WITH RECURSIVE subtree(id) AS ( SELECT id FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL UNION SELECT t.id FROM tasks t JOIN subtree s ON t.parent_task_id = s.id WHERE t.deleted_at IS NULL ) SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM subtree s JOIN tasks t ON t.id = s.id JOIN projects p ON p.id = t.project_id ORDER BY t.tree_position, t.id
-- op: task_tree.select_subtree_2 select
WITH RECURSIVE subtree(id) AS ( SELECT id FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL UNION SELECT t.id FROM tasks t JOIN subtree s ON t.parent_task_id = s.id WHERE t.deleted_at IS NULL ) SELECT t.* FROM subtree s JOIN tasks t ON t.id = s.id ORDER BY t.tree_position, t.id
-- op: task_tree.select_ancestors select
WITH RECURSIVE ancestors(id, title, parent_task_id, depth, path) AS ( SELECT p.id, p.title, p.parent_task_id, 1, ',' || c.id || ',' || p.id || ',' FROM tasks c JOIN tasks p ON p.id = c.parent_task_id WHERE c.id = ? AND p.deleted_at IS NULL UNION ALL SELECT p.id, p.title, p.parent_task_id, a.depth + 1, a.path || p.id || ',' FROM ancestors a JOIN tasks p ON p.id = a.parent_task_id WHERE p.deleted_at IS NULL AND instr(a.path, ',' || p.id || ',') = 0 ) SELECT id, title FROM ancestors ORDER BY depth DESC
-- op: task_tree.select_ancestors_2 select
WITH RECURSIVE ancestors(id, parent_task_id, path) AS ( SELECT p.id, p.parent_task_id, ',' || c.id || ',' || p.id || ',' FROM tasks c JOIN tasks p ON p.id = c.parent_task_id WHERE c.id = ? UNION ALL SELECT p.id, p.parent_task_id, a.path || p.id || ',' FROM ancestors a JOIN tasks p ON p.id = a.parent_task_id WHERE instr(a.path, ',' || p.id || ',') = 0 ) SELECT id FROM ancestors
-- op: task_tree.select_tasks_2 select
SELECT * FROM tasks WHERE id = ?
-- op: task_tree.select_subtree_3 select
WITH RECURSIVE subtree AS ( SELECT id, state, routine_task_state FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL AND archived = 0 UNION ALL SELECT t.id, t.state, t.routine_task_state FROM tasks t JOIN subtree s ON t.parent_task_id = s.id WHERE t.deleted_at IS NULL AND t.archived = 0 ) SELECT state, routine_task_state FROM subtree
-- op: task_tree.select_tasks_3 select
SELECT state, routine_task_state FROM tasks WHERE project_id = ? AND deleted_at IS NULL AND archived = 0
-- op: task_tree.update_tasks execute
UPDATE tasks SET parent_task_id = ?, updated_at = datetime('now') WHERE id = ?
-- op: task_tree.update_tasks_2 execute
UPDATE tasks SET needs_breakdown = ?, updated_at = datetime('now') WHERE id = ?
