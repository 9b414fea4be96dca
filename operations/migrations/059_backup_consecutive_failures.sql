ALTER TABLE user_preferences ADD COLUMN consecutive_backup_failures INTEGER NOT NULL DEFAULT 0;
