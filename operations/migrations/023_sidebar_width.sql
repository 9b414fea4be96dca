ALTER TABLE user_preferences ADD COLUMN sidebar_width INTEGER;
