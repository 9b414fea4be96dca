ALTER TABLE tasks ADD COLUMN removed_from_daily_on TEXT;
