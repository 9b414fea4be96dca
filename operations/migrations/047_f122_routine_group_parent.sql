-- Parents are computed from the rows as they were before this statement changes any of them, and a task
-- with no earlier group head keeps its rule. Rules that are not valid JSON count as not of the group form.
WITH grouped AS MATERIALIZED (
  SELECT m.id AS id,
    (SELECT c.id FROM tasks c
     WHERE c.project_id = m.project_id
       AND c.deleted_at IS NULL
       AND c.task_type = 'recurring'
       AND c.tree_position < m.tree_position
       AND COALESCE(CASE WHEN json_valid(c.recurrence_rule) THEN
             json_extract(c.recurrence_rule, '$.type') = 'completion'
             AND json_extract(c.recurrence_rule, '$.interval') = 0
             AND json_extract(c.recurrence_rule, '$.interval_unit') = 'days' END, 0) = 0
     ORDER BY c.tree_position DESC, c.id DESC
     LIMIT 1) AS parent_id
  FROM tasks m
  WHERE m.deleted_at IS NULL
    AND m.project_id IN (SELECT id FROM projects WHERE project_type = 'routine')
    AND COALESCE(CASE WHEN json_valid(m.recurrence_rule) THEN
          json_extract(m.recurrence_rule, '$.type') = 'completion'
          AND json_extract(m.recurrence_rule, '$.interval') = 0
          AND json_extract(m.recurrence_rule, '$.interval_unit') = 'days' END, 0) = 1
)
UPDATE tasks
SET parent_task_id = grouped.parent_id, recurrence_rule = NULL
FROM grouped
WHERE tasks.id = grouped.id AND grouped.parent_id IS NOT NULL;
