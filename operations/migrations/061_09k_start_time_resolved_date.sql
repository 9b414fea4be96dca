ALTER TABLE tasks ADD COLUMN resolved_date TEXT;

ALTER TABLE tasks ADD COLUMN start_time TEXT;
