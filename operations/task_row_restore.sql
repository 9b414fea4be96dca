-- Whole-row captures and the statements that put captured rows back column for column.
-- op: task_row_restore.select_tasks_by_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
SELECT * FROM tasks WHERE user_id = ? AND id IN ({ids})
-- op: task_row_restore.select_task_tags_by_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT * FROM task_tags WHERE task_id IN ({ids}) ORDER BY task_id, tag_id
-- op: task_row_restore.select_task_blockers_by_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 2}
SELECT * FROM task_blockers WHERE task_id IN ({ids}) OR blocker_task_id IN ({ids}) ORDER BY created_at, id
-- op: task_row_restore.restore_tasks execute
-- slot: {"name": "set_clause", "kind": "columnSetClause", "allowed": ["user_id", "project_id", "parent_task_id", "title", "description", "state", "task_type", "recurrence_rule", "energy_level", "time_estimate", "is_next_action", "next_action_set_by", "needs_breakdown", "tree_position", "flat_position", "daily_position", "is_progress", "due_date", "planned_date", "completion_logged_at", "resolved_date", "start_time", "created_at", "deleted_at", "waiting_for", "last_generated_date", "chain_id", "routine_task_state", "is_below_fold", "archived", "description_format", "description_updated_at", "removed_from_daily_on"]}
UPDATE tasks SET {set_clause}, updated_at = datetime('now') WHERE id = ?
-- op: task_row_restore.recreate_tasks execute
-- slot: {"name": "columns", "kind": "columnNameList", "allowed": ["id", "user_id", "project_id", "parent_task_id", "title", "description", "state", "task_type", "recurrence_rule", "energy_level", "time_estimate", "is_next_action", "next_action_set_by", "needs_breakdown", "tree_position", "flat_position", "daily_position", "is_progress", "due_date", "planned_date", "completion_logged_at", "resolved_date", "start_time", "created_at", "deleted_at", "waiting_for", "last_generated_date", "chain_id", "routine_task_state", "is_below_fold", "archived", "description_format", "description_updated_at", "removed_from_daily_on"]}
-- repeat: {"slot": "values", "fixedParamCount": 0, "occurrences": 1}
INSERT INTO tasks ({columns}, updated_at) VALUES ({values}, datetime('now'))
-- op: task_row_restore.recreate_task_tags execute
-- slot: {"name": "columns", "kind": "columnNameList", "allowed": ["task_id", "tag_id", "created_at"]}
-- repeat: {"slot": "values", "fixedParamCount": 0, "occurrences": 1}
INSERT INTO task_tags ({columns}) VALUES ({values})
-- op: task_row_restore.recreate_task_blockers execute
-- slot: {"name": "columns", "kind": "columnNameList", "allowed": ["id", "task_id", "user_id", "blocker_type", "blocker_task_id", "blocker_text", "created_at"]}
-- repeat: {"slot": "values", "fixedParamCount": 0, "occurrences": 1}
INSERT INTO task_blockers ({columns}) VALUES ({values})
-- op: task_row_restore.select_tasks_by_chain_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
SELECT * FROM tasks WHERE user_id = ? AND chain_id IN ({ids})
-- op: task_row_restore.select_blocker_removal_captures_by_ids select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 3}
SELECT * FROM blocker_removal_captures WHERE resolving_task_id IN ({ids}) OR task_id IN ({ids}) OR blocker_task_id IN ({ids}) ORDER BY removed_at, id
-- op: task_row_restore.recreate_blocker_removal_captures execute
-- slot: {"name": "columns", "kind": "columnNameList", "allowed": ["id", "resolving_task_id", "original_blocker_id", "task_id", "user_id", "blocker_type", "blocker_task_id", "blocker_text", "created_at", "updated_at", "removed_at", "restored_at"]}
-- repeat: {"slot": "values", "fixedParamCount": 0, "occurrences": 1}
INSERT INTO blocker_removal_captures ({columns}) VALUES ({values})
-- op: task_row_restore.delete_blocker_removal_captures_by_ids execute
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 3}
DELETE FROM blocker_removal_captures WHERE resolving_task_id IN ({ids}) OR task_id IN ({ids}) OR blocker_task_id IN ({ids})
