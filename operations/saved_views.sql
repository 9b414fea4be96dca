-- Saved views: named filters with their order, flags and broken-term notices.
-- op: saved_views.select_saved_views_2 select
SELECT * FROM saved_views WHERE user_id = ? AND deleted_at IS NULL ORDER BY position, name
-- op: saved_views.select_saved_views_3 select
SELECT * FROM saved_views WHERE id = ? AND user_id = ? AND deleted_at IS NULL
-- op: saved_views.select_saved_views select
SELECT * FROM saved_views WHERE id = ?
-- op: saved_views.select_saved_views_4 select
SELECT * FROM saved_views WHERE user_id = ? AND deleted_at IS NULL
-- op: saved_views.select_saved_views_5 select
SELECT broken_terms FROM saved_views WHERE id = ?
-- op: saved_views.insert_into_saved_views execute
INSERT INTO saved_views (id, user_id, name, filter_json, position) VALUES (?, ?, ?, ?, ?)
-- op: saved_views.update_saved_views_11 execute
UPDATE saved_views SET deleted_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views execute
UPDATE saved_views SET name = ?, updated_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views_2 execute
UPDATE saved_views SET filter_json = ?, updated_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views_3 execute
UPDATE saved_views SET position = ?, updated_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views_4 execute
UPDATE saved_views SET show_in_sidebar = ?, updated_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views_5 execute
UPDATE saved_views SET deleted_at = ?, updated_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views_12 execute
UPDATE saved_views SET deleted_at = NULL WHERE id = ?
-- op: saved_views.update_saved_views_6 execute
UPDATE saved_views SET broken_terms = ?, updated_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views_7 execute
UPDATE saved_views SET broken_terms = NULL, updated_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views_8 execute
UPDATE saved_views SET available_in_daily_planning = 1, updated_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views_9 execute
UPDATE saved_views SET available_in_daily_planning = 0, daily_planning_selected = 0, updated_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views_13 execute
UPDATE saved_views SET available_in_daily_planning = ?, daily_planning_selected = ?, updated_at = datetime('now') WHERE id = ?
-- op: saved_views.update_saved_views_10 execute
UPDATE saved_views SET daily_planning_selected = ?, updated_at = datetime('now') WHERE id = ?
