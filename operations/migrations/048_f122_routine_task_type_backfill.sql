UPDATE tasks SET task_type = 'recurring'
WHERE deleted_at IS NULL AND task_type = 'one_off'
  AND project_id IN (SELECT id FROM projects WHERE project_type = 'routine');
