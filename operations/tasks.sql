-- Tasks: the record, its edits, its lifecycle, blockers and next actions.
-- Daily's reads write `+t.user_id` so that the planner takes the daily-position index (the few tasks on
-- Daily) rather than the user index (every task of the user). The project's highest flat key and its
-- first recurring task were read one at a time before a creation read its place in one round; those
-- reads stay for callers outside the program.
-- A read of one parent's children takes the siblings index. The siblings index holds the top level of
-- every project under the NULL parent, so the highest top-level key of a project is looked for among
-- the file's 100 highest (where a large project's is) and else read through the project index
-- (`+parent_task_id` keeps the planner off the siblings index): either costs what the project holds,
-- not what the file holds. The top level's whole list is read through the project index alone.
-- A project's list reads the columns its rows show and work with; the notes and the bookkeeping stay
-- behind, since every reload of a large project carries them for each row.
-- op: tasks.select_task_blockers select
SELECT * FROM task_blockers WHERE blocker_task_id = ? ORDER BY created_at, id
-- op: tasks.select_blocker_removal_captures select
SELECT * FROM blocker_removal_captures WHERE resolving_task_id = ? AND restored_at IS NULL ORDER BY removed_at, id
-- op: tasks.select_task_blockers_by_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT task_id, blocker_type, blocker_task_id, blocker_text FROM task_blockers WHERE task_id IN ({ids})
-- op: tasks.select_tasks_distinct_time_estimate select
SELECT DISTINCT time_estimate FROM tasks WHERE deleted_at IS NULL AND archived = 0 AND time_estimate > 0 ORDER BY time_estimate ASC
-- op: tasks.select_tasks_descendant_count select
WITH RECURSIVE d(id) AS ( SELECT id FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL UNION SELECT t.id FROM tasks t JOIN d ON t.parent_task_id = d.id WHERE t.deleted_at IS NULL ) SELECT COUNT(*) AS count FROM d
-- op: tasks.select_tasks_descendant_ids select
WITH RECURSIVE d(id) AS ( SELECT id FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL UNION SELECT t.id FROM tasks t JOIN d ON t.parent_task_id = d.id WHERE t.deleted_at IS NULL ) SELECT id FROM d
-- op: tasks.select_tasks_reparent_descendants select
WITH RECURSIVE d(id) AS ( SELECT id FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL UNION SELECT t.id FROM tasks t JOIN d ON t.parent_task_id = d.id WHERE t.deleted_at IS NULL ) SELECT t.id, t.project_id, t.flat_position, t.tree_position, t.daily_position FROM d JOIN tasks t ON t.id = d.id ORDER BY t.tree_position IS NULL, t.tree_position, t.id
-- op: tasks.select_tasks_max_flat_position select
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
SELECT MAX(flat_position) AS max_position FROM tasks WHERE project_id = ? AND flat_position IS NOT NULL AND deleted_at IS NULL AND id NOT IN ({ids})
-- op: tasks.select_tasks_max_tree_position select
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
SELECT MAX(tree_position) AS max_position FROM tasks WHERE project_id = ? AND tree_position IS NOT NULL AND deleted_at IS NULL AND id NOT IN ({ids})
-- op: tasks.select_tasks_2 select
SELECT project_id FROM tasks WHERE id = ? AND deleted_at IS NULL
-- op: tasks.select_tasks_3 select
SELECT CASE WHEN ?2 IS NULL THEN COALESCE((SELECT MAX(tree_position) FROM (SELECT tree_position, project_id FROM tasks WHERE parent_task_id IS NULL AND deleted_at IS NULL ORDER BY tree_position DESC LIMIT 100) WHERE project_id = ?1), (SELECT MAX(tree_position) FROM tasks WHERE project_id = ?1 AND +parent_task_id IS NULL AND deleted_at IS NULL)) ELSE (SELECT MAX(tree_position) FROM tasks WHERE parent_task_id = ?2 AND project_id = ?1 AND deleted_at IS NULL) END AS max_position
-- op: tasks.select_tasks_4 select
SELECT MAX(flat_position) AS max_position FROM tasks WHERE project_id = ? AND flat_position IS NOT NULL AND deleted_at IS NULL
-- op: tasks.select_projects select
SELECT project_type FROM projects WHERE id = ?
-- op: tasks.select_tasks_5 select
SELECT id, chain_id FROM tasks WHERE project_id = ? AND task_type = 'recurring' AND deleted_at IS NULL ORDER BY chain_id IS NULL, created_at, id LIMIT 1
-- op: tasks.select_new_task_place select
SELECT (SELECT CASE WHEN ?2 IS NULL THEN COALESCE((SELECT MAX(tree_position) FROM (SELECT tree_position, project_id FROM tasks WHERE parent_task_id IS NULL AND deleted_at IS NULL ORDER BY tree_position DESC LIMIT 100) WHERE project_id = ?1), (SELECT MAX(tree_position) FROM tasks WHERE project_id = ?1 AND +parent_task_id IS NULL AND deleted_at IS NULL)) ELSE (SELECT MAX(tree_position) FROM tasks WHERE parent_task_id = ?2 AND project_id = ?1 AND deleted_at IS NULL) END) AS tree_max, (SELECT MAX(flat_position) FROM tasks WHERE project_id = ?3 AND flat_position IS NOT NULL AND deleted_at IS NULL) AS flat_max, COALESCE((SELECT project_type FROM projects WHERE id = ?4), 'standard') AS project_type, CASE WHEN (SELECT project_type FROM projects WHERE id = ?5) = 'routine' THEN (SELECT COALESCE(chain_id, id) FROM tasks WHERE project_id = ?6 AND task_type = 'recurring' AND deleted_at IS NULL ORDER BY chain_id IS NULL, created_at, id LIMIT 1) END AS routine_chain_id, EXISTS (SELECT 1 FROM tasks WHERE id = ?7 AND deleted_at IS NULL) AS parent_found, (SELECT project_id FROM tasks WHERE id = ?8 AND deleted_at IS NULL) AS parent_project_id, COALESCE((SELECT default_tag_inheritance FROM user_preferences WHERE id = 1), 1) AS inherit_tags
-- op: tasks.select_tasks_6 select
SELECT * FROM tasks WHERE id = ?
-- op: tasks.select_task_tags select
SELECT tt.tag_id FROM task_tags tt JOIN tags tg ON tg.id = tt.tag_id WHERE tt.task_id = ? AND tg.inheritable = 1 AND tg.deleted_at IS NULL ORDER BY tt.tag_id
-- op: tasks.select_tasks_7 select
SELECT * FROM tasks WHERE id = ? AND user_id = ?
-- op: tasks.select_successor_reference select
SELECT EXISTS (SELECT 1 FROM tasks WHERE id = ?) AS successor_exists, EXISTS (SELECT 1 FROM tasks WHERE parent_task_id = ?) AS has_subtask, EXISTS (SELECT 1 FROM task_blockers WHERE task_id = ? OR blocker_task_id = ?) AS has_blocker
-- op: tasks.select_tasks_8 select
SELECT id FROM tasks WHERE chain_id = ? AND id > ? AND deleted_at IS NULL ORDER BY id ASC
-- op: tasks.select_tasks_by_parent_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
SELECT id, parent_task_id FROM tasks WHERE user_id = ? AND parent_task_id IN ({ids})
-- op: tasks.select_tasks_descendant_ids_2 select
WITH RECURSIVE d(id) AS ( SELECT id FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL UNION SELECT t.id FROM tasks t JOIN d ON t.parent_task_id = d.id WHERE t.deleted_at IS NULL ) SELECT id FROM d
-- op: tasks.select_tasks_9 select
SELECT id, parent_task_id, recurrence_rule, tree_position FROM tasks WHERE parent_task_id = ? AND deleted_at IS NULL ORDER BY tree_position, id
-- op: tasks.select_tasks_visible select
SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks_visible t JOIN projects p ON p.id = t.project_id WHERE t.project_id = ? AND t.user_id = ? ORDER BY t.flat_position, t.id
-- op: tasks.select_project_list_rows select
SELECT t.id, t.project_id, t.parent_task_id, t.title, t.state, t.task_type, t.recurrence_rule, t.energy_level, t.time_estimate, t.is_next_action, t.needs_breakdown, t.tree_position, t.flat_position, t.daily_position, t.is_progress, t.due_date, t.planned_date, t.updated_at, t.deleted_at, t.waiting_for, t.chain_id, t.routine_task_state, t.is_below_fold, t.archived, t.resolved_date, t.start_time, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks_visible t JOIN projects p ON p.id = t.project_id WHERE t.project_id = ? AND t.user_id = ? ORDER BY t.flat_position, t.id
-- op: tasks.select_project_list_row select
SELECT t.id, t.project_id, t.parent_task_id, t.title, t.state, t.task_type, t.recurrence_rule, t.energy_level, t.time_estimate, t.is_next_action, t.needs_breakdown, t.tree_position, t.flat_position, t.daily_position, t.is_progress, t.due_date, t.planned_date, t.updated_at, t.deleted_at, t.waiting_for, t.chain_id, t.routine_task_state, t.is_below_fold, t.archived, t.resolved_date, t.start_time, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks_visible t JOIN projects p ON p.id = t.project_id WHERE t.id = ?
-- op: tasks.select_tasks_visible_2 select
SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks_visible t JOIN projects p ON p.id = t.project_id WHERE t.project_id = ? AND t.user_id = ? AND t.state = 'active' AND t.is_next_action = 1 ORDER BY t.flat_position, t.id LIMIT ?
-- op: tasks.select_tasks_visible_count select
SELECT COUNT(*) AS count FROM tasks_visible WHERE project_id = ? AND user_id = ? AND state = 'active' AND is_next_action = 1
-- op: tasks.select_tasks_visible_3 select
SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks_visible t JOIN projects p ON p.id = t.project_id WHERE +t.user_id = ? AND t.daily_position IS NOT NULL AND (t.state = 'active' OR t.routine_task_state = 'pending') ORDER BY t.daily_position, t.id
-- op: tasks.select_tasks_visible_count_2 select
SELECT COUNT(*) AS count FROM tasks_visible WHERE +user_id = ? AND daily_position IS NOT NULL
-- op: tasks.select_tasks_10 select
SELECT MAX(daily_position) AS max_position FROM tasks WHERE daily_position IS NOT NULL AND deleted_at IS NULL AND archived = 0
-- op: tasks.select_tasks_visible_4 select
SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks_visible t JOIN projects p ON p.id = t.project_id WHERE t.id = ?
-- op: tasks.select_tasks_visible_5 select
SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks_visible t JOIN projects p ON p.id = t.project_id WHERE t.parent_task_id = ? ORDER BY t.tree_position, t.id
-- op: tasks.select_tasks_11 select
SELECT project_id FROM tasks WHERE id = ?
-- op: tasks.select_task_blockers_2 select
SELECT COUNT(*) AS count FROM task_blockers WHERE task_id = ?
-- op: tasks.select_task_blockers_by_ids_2 select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT task_id, COUNT(*) AS count FROM task_blockers WHERE task_id IN ({ids}) GROUP BY task_id
-- op: tasks.select_project_blocker_counts select
SELECT b.task_id, COUNT(*) AS count FROM tasks_visible t JOIN task_blockers b ON b.task_id = t.id WHERE t.project_id = ? AND t.user_id = ? GROUP BY b.task_id
-- op: tasks.select_task_blockers_3 select
SELECT b.*, CASE WHEN b.blocker_type = 'task' THEN COALESCE(t.title, '(deleted task)') END AS resolved_title FROM task_blockers b LEFT JOIN tasks t ON t.id = b.blocker_task_id WHERE b.task_id = ? ORDER BY b.created_at, b.id
-- op: tasks.select_task_blockers_chain select
WITH RECURSIVE blocked(id) AS ( SELECT task_id FROM task_blockers WHERE blocker_type = 'task' AND blocker_task_id = ? UNION SELECT b.task_id FROM task_blockers b JOIN blocked ON b.blocker_task_id = blocked.id WHERE b.blocker_type = 'task' ) SELECT id FROM blocked
-- op: tasks.select_task_blockers_4 select
SELECT id FROM task_blockers WHERE task_id = ? AND blocker_type = 'task' AND blocker_task_id = ? ORDER BY created_at, id LIMIT 1
-- op: tasks.select_task_blockers_5 select
SELECT * FROM task_blockers WHERE id = ?
-- op: tasks.select_tasks_12 select
SELECT chain_id FROM tasks WHERE id = ?
-- op: tasks.select_tasks_13 select
SELECT t.id, t.is_next_action, t.parent_task_id, t.tree_position, p.project_type, t.state, t.routine_task_state FROM tasks t JOIN projects p ON p.id = t.project_id WHERE t.chain_id = ? AND t.deleted_at IS NULL ORDER BY t.tree_position, t.id
-- op: tasks.select_tasks_14 select
SELECT waiting_for FROM tasks WHERE id = ?
-- op: tasks.select_task_blockers_6 select
SELECT COUNT(*) AS count FROM task_blockers WHERE task_id = ?
-- op: tasks.select_tasks_rebalance_daily select
SELECT id, daily_position FROM tasks WHERE user_id = ? AND daily_position IS NOT NULL AND deleted_at IS NULL AND (state = 'active' OR routine_task_state = 'pending') ORDER BY daily_position, id
-- op: tasks.select_tasks_rebalance_flat select
SELECT id, flat_position FROM tasks WHERE project_id = ? AND flat_position IS NOT NULL AND deleted_at IS NULL ORDER BY flat_position, id
-- op: tasks.select_tasks_rebalance_tree select
SELECT id, tree_position FROM tasks WHERE ?2 IS NULL AND project_id = ?1 AND +parent_task_id IS NULL AND deleted_at IS NULL UNION ALL SELECT id, tree_position FROM tasks WHERE parent_task_id = ?2 AND project_id = ?1 AND deleted_at IS NULL ORDER BY 2, 1
-- op: tasks.select_tasks_15 select
SELECT description, description_updated_at FROM tasks WHERE id = ? AND user_id = ?
-- op: tasks.select_tasks_16 select
SELECT next_action_set_by, is_next_action FROM tasks WHERE id = ?
-- op: tasks.delete_from_task_blockers execute
DELETE FROM task_blockers WHERE id = ?
-- op: tasks.update_tasks execute
UPDATE tasks SET updated_at = datetime('now') WHERE id = ?
-- op: tasks.insert_into_blocker_removal_captures execute
INSERT INTO blocker_removal_captures (id, resolving_task_id, original_blocker_id, task_id, user_id, blocker_type, blocker_task_id, blocker_text, created_at, removed_at, restored_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)
-- op: tasks.insert_into_task_blockers execute
INSERT INTO task_blockers (id, task_id, user_id, blocker_type, blocker_task_id, blocker_text, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)
-- op: tasks.delete_from_blocker_removal_captures execute
DELETE FROM blocker_removal_captures WHERE id = ?
-- op: tasks.update_blocker_removal_captures execute
UPDATE blocker_removal_captures SET restored_at = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_blocker_removal_captures_2 execute
UPDATE blocker_removal_captures SET restored_at = NULL, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_2 execute
UPDATE tasks SET state = 'completed', completion_logged_at = ?, resolved_date = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_3 execute
UPDATE tasks SET state = 'completed', completion_logged_at = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_4 execute
UPDATE tasks SET state = 'active', completion_logged_at = NULL, resolved_date = NULL, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_5 execute
UPDATE tasks SET state = 'cancelled', resolved_date = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_6 execute
UPDATE tasks SET state = 'cancelled', updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_7 execute
UPDATE tasks SET deleted_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_8 execute
UPDATE tasks SET deleted_at = NULL WHERE id = ?
-- op: tasks.update_tasks_9 execute
-- slot: {"name": "set_clause", "kind": "columnSetClause", "allowed": ["title", "description", "energy_level", "time_estimate", "is_next_action", "needs_breakdown", "waiting_for", "planned_date", "due_date", "project_id", "daily_position", "flat_position", "tree_position", "state", "completion_logged_at", "parent_task_id", "task_type", "recurrence_rule", "chain_id", "routine_task_state", "next_action_set_by", "resolved_date", "start_time", "removed_from_daily_on"]}
UPDATE tasks SET {set_clause}, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_10 execute
-- slot: {"name": "date_column", "kind": "single", "allowed": ["due_date", "planned_date"]}
UPDATE tasks SET {date_column} = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_11 execute
UPDATE tasks SET project_id = ?, flat_position = ?, tree_position = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_12 execute
UPDATE tasks SET description = ?, description_updated_at = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.delete_from_task_blockers_2 execute
DELETE FROM task_blockers WHERE task_id = ? OR blocker_task_id = ?
-- op: tasks.delete_from_task_blockers_by_ids execute
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 2}
DELETE FROM task_blockers WHERE task_id IN ({ids}) OR blocker_task_id IN ({ids})
-- op: tasks.update_tasks_13 execute
UPDATE tasks SET state = 'active', completion_logged_at = NULL, resolved_date = NULL, task_type = ?, updated_at = datetime('now') WHERE id = ? AND user_id = ?
-- op: tasks.delete_from_task_tags_by_ids execute
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
DELETE FROM task_tags WHERE task_id IN ({ids})
-- op: tasks.delete_from_tasks_by_ids execute
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
DELETE FROM tasks WHERE id IN ({ids})
-- op: tasks.update_tasks_by_ids_deleted_at execute
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
UPDATE tasks SET deleted_at = ? WHERE id IN ({ids})
-- op: tasks.update_tasks_14 execute
UPDATE tasks SET deleted_at = ? WHERE id = ?
-- op: tasks.update_tasks_15 execute
UPDATE tasks SET parent_task_id = NULL, recurrence_rule = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_16 execute
UPDATE tasks SET parent_task_id = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_17 execute
UPDATE tasks SET parent_task_id = ?, recurrence_rule = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_18 execute
-- slot: {"name": "date_column", "kind": "single", "allowed": ["due_date", "planned_date"]}
-- slot: {"name": "daily_clause", "kind": "single", "allowed": ["", ", daily_position = ?", ", daily_position = NULL", ", daily_position = ?, is_below_fold = ?"]}
UPDATE tasks SET is_next_action = 1, {date_column} = ?{daily_clause}, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_19 execute
-- slot: {"name": "date_column", "kind": "single", "allowed": ["due_date", "planned_date"]}
-- slot: {"name": "daily_clause", "kind": "single", "allowed": ["", ", daily_position = ?", ", daily_position = ?, is_below_fold = ?"]}
UPDATE tasks SET is_next_action = ?, {date_column} = ?{daily_clause}, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_20 execute
UPDATE tasks SET parent_task_id = ?, tree_position = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_21 execute
-- slot: {"name": "position_column", "kind": "single", "allowed": ["tree_position", "flat_position", "daily_position"]}
UPDATE tasks SET {position_column} = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.insert_into_task_blockers_2 execute
INSERT INTO task_blockers (id, task_id, blocker_type, blocker_task_id) VALUES (?, ?, 'task', ?)
-- op: tasks.insert_into_task_blockers_3 execute
INSERT INTO task_blockers (id, task_id, blocker_type, blocker_text) VALUES (?, ?, 'text', ?)
-- op: tasks.update_task_blockers execute
UPDATE task_blockers SET blocker_text = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_22 execute
UPDATE tasks SET is_next_action = ?, updated_at = datetime('now') WHERE id = ?
-- op: tasks.insert_into_tasks execute
INSERT INTO tasks (id, user_id, project_id, parent_task_id, title, description, state, completion_logged_at, task_type, recurrence_rule, energy_level, time_estimate, is_next_action, needs_breakdown, planned_date, due_date, daily_position, tree_position, flat_position, chain_id, routine_task_state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
-- op: tasks.insert_into_task_tags execute
INSERT OR IGNORE INTO task_tags (task_id, tag_id) VALUES (?, ?)
-- op: tasks.update_tasks_23 execute
UPDATE tasks SET is_next_action = 1, next_action_set_by = 'system', updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_24 execute
UPDATE tasks SET is_next_action = 0, next_action_set_by = 'system', updated_at = datetime('now') WHERE id = ?
-- op: tasks.update_tasks_26 execute
UPDATE tasks SET description = ?, description_updated_at = ?, updated_at = datetime('now') WHERE id = ? AND (description_updated_at = ? OR (description_updated_at IS NULL AND ? IS NULL))
