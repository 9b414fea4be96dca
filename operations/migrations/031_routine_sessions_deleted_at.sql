ALTER TABLE routine_sessions ADD COLUMN deleted_at TEXT;
