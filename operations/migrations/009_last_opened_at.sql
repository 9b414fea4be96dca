ALTER TABLE user_preferences ADD COLUMN last_opened_at TEXT;
