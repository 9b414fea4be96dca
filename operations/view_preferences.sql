-- Small per-screen settings; never undone. The key is unique over all rows, removed ones included,
-- so the write is one upsert that also brings a removed row back.
-- op: view_preferences.select_view_preferences select
SELECT preference_value FROM view_preferences WHERE user_id = ? AND entity_type = ? AND entity_id = ? AND preference_key = ? AND deleted_at IS NULL
-- op: view_preferences.select_view_preferences_2 select
SELECT id FROM view_preferences WHERE user_id = ? AND entity_type = ? AND entity_id = ? AND preference_key = ? AND deleted_at IS NULL
-- op: view_preferences.update_view_preferences execute
UPDATE view_preferences SET preference_value = ?, updated_at = datetime('now') WHERE id = ?
-- op: view_preferences.insert_into_view_preferences execute
INSERT INTO view_preferences (id, user_id, entity_type, entity_id, preference_key, preference_value) VALUES (?, ?, ?, ?, ?, ?)
ON CONFLICT (user_id, entity_type, entity_id, preference_key) DO UPDATE SET preference_value = excluded.preference_value, deleted_at = NULL, updated_at = datetime('now')
