-- op: time_gap.select_user_preferences select
SELECT last_opened_at FROM user_preferences WHERE id = 1
-- op: time_gap.update_user_preferences execute
UPDATE user_preferences SET last_opened_at = ?, updated_at = datetime('now') WHERE id = 1
