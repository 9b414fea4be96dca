-- Writes of the filter management screen's daily-planning default.
-- op: filter_management.update_saved_views execute
UPDATE saved_views SET available_in_daily_planning = ?, updated_at = datetime('now') WHERE id = ?
-- op: filter_management.update_saved_views_2 execute
UPDATE saved_views SET daily_planning_selected = 0, updated_at = datetime('now') WHERE id = ?
