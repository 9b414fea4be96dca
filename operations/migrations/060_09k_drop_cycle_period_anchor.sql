ALTER TABLE projects DROP COLUMN current_cycle_first_completion_at;
