ALTER TABLE tasks ADD COLUMN archived INTEGER NOT NULL DEFAULT 0;

ALTER TABLE user_preferences ADD COLUMN archive_after_days INTEGER NOT NULL DEFAULT 1;

ALTER TABLE user_preferences ADD COLUMN last_archive_run TEXT;
