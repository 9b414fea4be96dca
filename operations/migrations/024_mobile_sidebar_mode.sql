ALTER TABLE user_preferences ADD COLUMN mobile_sidebar_mode TEXT NOT NULL DEFAULT 'hidden';
