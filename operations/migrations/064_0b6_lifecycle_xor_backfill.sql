UPDATE tasks SET state = NULL
WHERE deleted_at IS NULL AND state IS NOT NULL AND routine_task_state IS NOT NULL;
