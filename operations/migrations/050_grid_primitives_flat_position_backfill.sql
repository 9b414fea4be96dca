WITH ordered AS MATERIALIZED (
  SELECT id, ROW_NUMBER() OVER (PARTITION BY project_id ORDER BY created_at, id) AS rn
  FROM tasks
  WHERE deleted_at IS NULL AND parent_task_id IS NOT NULL AND flat_position IS NULL
)
UPDATE tasks
SET flat_position = printf('zzz%010d', ordered.rn), updated_at = datetime('now')
FROM ordered
WHERE tasks.id = ordered.id;
