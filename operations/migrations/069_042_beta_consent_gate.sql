ALTER TABLE user_preferences ADD COLUMN analytics_enabled INTEGER NOT NULL DEFAULT 0;

ALTER TABLE user_preferences ADD COLUMN analytics_agreed_at TEXT;

ALTER TABLE user_preferences ADD COLUMN analytics_install_id TEXT;
