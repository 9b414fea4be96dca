-- op: routine_chain_fixtures.update_tasks execute
UPDATE tasks SET is_next_action = 0 WHERE project_id = ?
-- op: routine_chain_fixtures.update_tasks_2 execute
UPDATE tasks SET is_next_action = 1 WHERE id = ?
