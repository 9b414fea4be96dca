-- Recurring tasks and routine chains: resolution, the pointer, missed items, the wrap, the next
-- generation of a recurring task and the rules applied to routine items. Undoing a completion takes the
-- successor away with the blocker captures and blockers that name any of its subtree and its own tags.
-- Rows below it were made by later changes, whose own undo entries soft-deleted them and may bring them
-- back: they stay, the live ones soft-deleted, and the successor stays soft-deleted above them; only a
-- successor without rows below is deleted outright. Redo inserts the successor or undeletes it.
-- The inserts carry their creation time, so that a redo after the undo makes the same rows.
-- The earlier undo deleted the successor's subtree outright (the rows below it, their tags, then the
-- successor itself); the interface no longer does, but undo entries written by the AI tool server
-- outside the program may name those deletes.
-- The highest sibling key is read by parent, or from the project index at the top level (see tasks.sql).
-- op: recurrence.select_tasks select
SELECT id FROM tasks WHERE project_id = ? AND task_type = 'recurring' AND deleted_at IS NULL AND archived = 0 ORDER BY tree_position
-- op: recurrence.select_projects select
SELECT project_type FROM projects WHERE id = ?
-- op: recurrence.select_tasks_2 select
SELECT CASE WHEN ?2 IS NULL THEN COALESCE((SELECT MAX(tree_position) FROM (SELECT tree_position, project_id FROM tasks WHERE parent_task_id IS NULL AND deleted_at IS NULL ORDER BY tree_position DESC LIMIT 100) WHERE project_id = ?1), (SELECT MAX(tree_position) FROM tasks WHERE project_id = ?1 AND +parent_task_id IS NULL AND deleted_at IS NULL)) ELSE (SELECT MAX(tree_position) FROM tasks WHERE parent_task_id = ?2 AND project_id = ?1 AND deleted_at IS NULL) END AS max_position
-- op: recurrence.select_task_tags select
SELECT tt.tag_id FROM task_tags tt JOIN tags tg ON tg.id = tt.tag_id WHERE tt.task_id = ? AND tg.deleted_at IS NULL ORDER BY tt.tag_id
-- op: recurrence.select_tasks_3 select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT id, recurrence_rule, task_type, project_id FROM tasks WHERE id IN ({ids}) AND deleted_at IS NULL
-- op: recurrence.update_tasks_trigger_resolve execute
-- slot: {"name": "set_clause", "kind": "columnSetClause", "allowed": ["routine_task_state", "completion_logged_at", "resolved_date", "daily_position", "is_next_action"]}
UPDATE tasks SET {set_clause}, updated_at = datetime('now') WHERE id = ?
-- op: recurrence.update_tasks_advance execute
-- slot: {"name": "set_clause", "kind": "columnSetClause", "allowed": ["is_next_action", "due_date", "planned_date", "daily_position", "is_below_fold"]}
UPDATE tasks SET {set_clause}, updated_at = datetime('now') WHERE id = ?
-- op: recurrence.update_tasks_reopen execute
UPDATE tasks SET state = NULL, completion_logged_at = NULL, resolved_date = NULL, routine_task_state = 'pending', is_next_action = ?, updated_at = datetime('now') WHERE id = ? AND user_id = ?
-- op: recurrence.update_tasks_pointer execute
UPDATE tasks SET is_next_action = ?, updated_at = datetime('now') WHERE id = ? AND user_id = ?
-- op: recurrence.update_tasks_missed_unresolved execute
UPDATE tasks SET routine_task_state = 'missed', resolved_date = ?, updated_at = datetime('now') WHERE id = ?
-- op: recurrence.update_tasks_missed_resolved execute
UPDATE tasks SET routine_task_state = 'missed', updated_at = datetime('now') WHERE id = ?
-- op: recurrence.update_tasks_wrap_reset execute
UPDATE tasks SET routine_task_state = 'pending', completion_logged_at = NULL, resolved_date = NULL, due_date = NULL, planned_date = NULL, is_next_action = 0, updated_at = datetime('now') WHERE id = ?
-- op: recurrence.update_tasks_wrap_date execute
-- slot: {"name": "date_column", "kind": "single", "allowed": ["due_date", "planned_date"]}
UPDATE tasks SET is_next_action = 1, {date_column} = ?, updated_at = datetime('now') WHERE id = ?
-- op: recurrence.update_tasks_bulk_resolve execute
UPDATE tasks SET routine_task_state = ?, completion_logged_at = ?, resolved_date = ?, is_next_action = 0, daily_position = NULL, updated_at = datetime('now') WHERE id = ?
-- op: recurrence.update_tasks_complete_unresolved execute
UPDATE tasks SET state = 'completed', completion_logged_at = ?, resolved_date = ?, task_type = 'one_off', chain_id = ?, updated_at = datetime('now') WHERE id = ?
-- op: recurrence.update_tasks_complete_resolved execute
UPDATE tasks SET state = 'completed', completion_logged_at = ?, task_type = 'one_off', chain_id = ?, updated_at = datetime('now') WHERE id = ?
-- op: recurrence.insert_into_tasks_spawn execute
-- slot: {"name": "date_column", "kind": "single", "allowed": ["due_date", "planned_date"]}
INSERT OR IGNORE INTO tasks (id, user_id, project_id, parent_task_id, title, description, state, task_type, recurrence_rule, energy_level, time_estimate, is_next_action, needs_breakdown, tree_position, {date_column}, chain_id, created_at) VALUES (?, ?, ?, ?, ?, ?, 'active', 'recurring', ?, ?, ?, ?, 0, ?, ?, ?, ?)
-- op: recurrence.insert_into_task_tags execute
INSERT OR IGNORE INTO task_tags (task_id, tag_id, created_at) VALUES (?, ?, ?)
-- op: recurrence.delete_from_task_tags execute
DELETE FROM task_tags WHERE task_id IN (WITH RECURSIVE below(id) AS (SELECT id FROM tasks WHERE parent_task_id = ? UNION SELECT t.id FROM tasks t JOIN below b ON t.parent_task_id = b.id) SELECT id FROM below)
-- op: recurrence.delete_from_tasks execute
DELETE FROM tasks WHERE id IN (WITH RECURSIVE below(id) AS (SELECT id FROM tasks WHERE parent_task_id = ? UNION SELECT t.id FROM tasks t JOIN below b ON t.parent_task_id = b.id) SELECT id FROM below)
-- op: recurrence.update_tasks_withdraw_subtree execute
UPDATE tasks SET deleted_at = datetime('now') WHERE deleted_at IS NULL AND id IN (WITH RECURSIVE below(id) AS (SELECT id FROM tasks WHERE parent_task_id = ? UNION SELECT t.id FROM tasks t JOIN below b ON t.parent_task_id = b.id) SELECT id FROM below)
-- op: recurrence.update_tasks_withdraw_parent execute
UPDATE tasks SET deleted_at = datetime('now') WHERE id = ? AND deleted_at IS NULL AND EXISTS (SELECT 1 FROM tasks WHERE parent_task_id = ?)
-- op: recurrence.delete_from_tasks_childless execute
DELETE FROM tasks WHERE id = ? AND NOT EXISTS (SELECT 1 FROM tasks WHERE parent_task_id = ?)
-- op: recurrence.update_tasks_undelete_spawn execute
UPDATE tasks SET deleted_at = NULL WHERE id = ?
-- op: recurrence.delete_from_task_tags_2 execute
DELETE FROM task_tags WHERE task_id = ?
-- op: recurrence.delete_from_tasks_2 execute
DELETE FROM tasks WHERE id = ?
-- op: recurrence.delete_from_search_tasks execute
DELETE FROM search_tasks WHERE task_id = ?
-- op: recurrence.insert_into_search_tasks execute
INSERT INTO search_tasks (task_id, head_text, body_text) SELECT ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM search_tasks WHERE task_id = ?)
-- op: recurrence.update_tasks_apply_rule execute
UPDATE tasks SET recurrence_rule = ?, task_type = 'recurring', updated_at = datetime('now') WHERE id = ?
-- op: recurrence.update_tasks_apply_rule_reverse execute
UPDATE tasks SET recurrence_rule = ?, task_type = ?, updated_at = datetime('now') WHERE id = ?
-- op: recurrence.delete_from_blocker_removal_captures execute
WITH RECURSIVE subtree(id) AS (SELECT ? UNION SELECT t.id FROM tasks t JOIN subtree s ON t.parent_task_id = s.id) DELETE FROM blocker_removal_captures WHERE resolving_task_id IN (SELECT id FROM subtree) OR task_id IN (SELECT id FROM subtree) OR blocker_task_id IN (SELECT id FROM subtree)
-- op: recurrence.delete_from_task_blockers execute
WITH RECURSIVE subtree(id) AS (SELECT ? UNION SELECT t.id FROM tasks t JOIN subtree s ON t.parent_task_id = s.id) DELETE FROM task_blockers WHERE task_id IN (SELECT id FROM subtree) OR blocker_task_id IN (SELECT id FROM subtree)
