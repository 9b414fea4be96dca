ALTER TABLE user_preferences ADD COLUMN default_tag_sidebar INTEGER NOT NULL DEFAULT 0;
