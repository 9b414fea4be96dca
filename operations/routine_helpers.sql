-- op: routine_helpers.select_tasks select
SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine FROM tasks t JOIN projects p ON p.id = t.project_id WHERE +t.user_id = ? AND t.daily_position IS NOT NULL AND (t.state = 'active' OR t.routine_task_state = 'pending') AND t.deleted_at IS NULL AND t.archived = 0 ORDER BY t.daily_position
