-- The run log a routine's wrap writes: one entry per item and run.
-- op: routine_run_entries.insert_into_routine_run_entries execute
INSERT INTO routine_run_entries (id, user_id, project_id, run_id, task_id, outcome, resolved_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, datetime('now'))
-- op: routine_run_entries.delete_from_routine_run_entries execute
DELETE FROM routine_run_entries WHERE project_id = ? AND run_id = ?
