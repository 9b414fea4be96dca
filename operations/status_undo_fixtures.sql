-- op: status_undo_fixtures.select_tasks select
SELECT * FROM tasks WHERE id = ?
-- op: status_undo_fixtures.update_tasks_stage execute
-- slot: {"name": "set_clause", "kind": "columnSetClause", "allowed": ["user_id", "project_id", "parent_task_id", "title", "description", "state", "task_type", "recurrence_rule", "energy_level", "time_estimate", "is_next_action", "next_action_set_by", "needs_breakdown", "tree_position", "flat_position", "daily_position", "is_progress", "due_date", "planned_date", "completion_logged_at", "resolved_date", "start_time", "created_at", "updated_at", "deleted_at", "waiting_for", "last_generated_date", "chain_id", "routine_task_state", "is_below_fold", "archived", "description_format", "description_updated_at", "removed_from_daily_on"]}
UPDATE tasks SET {set_clause} WHERE id = ?
-- op: status_undo_fixtures.update_tasks_soft_delete execute
UPDATE tasks SET deleted_at = datetime('now') WHERE id = ?
-- op: status_undo_fixtures.select_task_tags select
SELECT * FROM task_tags WHERE task_id = ? ORDER BY tag_id
-- op: status_undo_fixtures.pragma_foreign_keys select
PRAGMA foreign_keys
