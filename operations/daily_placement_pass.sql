-- Putting the supplied routine items on today's list.
-- op: daily_placement_pass.select_tasks select
SELECT project_id, title FROM tasks WHERE id = ?
-- op: daily_placement_pass.update_tasks execute
UPDATE tasks SET daily_position = ?, is_below_fold = ?, updated_at = datetime('now') WHERE id = ?
