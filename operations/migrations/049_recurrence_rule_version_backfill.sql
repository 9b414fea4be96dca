UPDATE tasks
SET recurrence_rule = json_set(recurrence_rule, '$.version', 1), updated_at = datetime('now')
WHERE deleted_at IS NULL
  AND (CASE WHEN json_valid(recurrence_rule) THEN
         json_type(recurrence_rule) = 'object' AND json_type(recurrence_rule, '$.version') IS NULL END) = 1;
