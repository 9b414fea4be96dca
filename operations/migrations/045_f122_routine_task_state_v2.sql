ALTER TABLE tasks ADD COLUMN routine_task_state TEXT;

UPDATE tasks
SET routine_task_state = CASE
    WHEN state = 'active' THEN 'pending'
    WHEN state = 'completed' AND completion_logged_at IS NULL THEN 'pending'
    WHEN state = 'completed' THEN 'done'
    WHEN state IN ('skipped', 'forgot') THEN state
    ELSE NULL
  END
WHERE project_id IN (SELECT id FROM projects WHERE project_type = 'routine');

UPDATE tasks
SET state = 'active', completion_logged_at = NULL, task_type = 'recurring'
WHERE routine_task_state = 'pending'
  AND (state != 'active' OR completion_logged_at IS NOT NULL)
  AND project_id IN (SELECT id FROM projects WHERE project_type = 'routine');

UPDATE tasks SET is_next_action = 0
WHERE project_id IN (SELECT id FROM projects WHERE project_type = 'routine');

UPDATE tasks SET is_next_action = 1
WHERE id IN (
  SELECT id FROM (
    SELECT id, ROW_NUMBER() OVER (PARTITION BY project_id ORDER BY tree_position, id) AS rn
    FROM tasks
    WHERE deleted_at IS NULL AND routine_task_state = 'pending'
      AND project_id IN (SELECT id FROM projects WHERE project_type = 'routine')
  ) WHERE rn = 1
);
