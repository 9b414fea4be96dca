-- op: planning.select_tasks_2 select
SELECT * FROM tasks WHERE project_id = ? AND is_next_action = 1 AND state = 'active' AND deleted_at IS NULL AND archived = 0 ORDER BY CASE WHEN flat_position IS NOT NULL THEN 0 ELSE 1 END, flat_position
