UPDATE tasks
SET recurrence_rule = json_set(recurrence_rule, '$.type', 'completion', '$.interval_unit', 'days')
WHERE deleted_at IS NULL
  AND (CASE WHEN json_valid(recurrence_rule) THEN json_extract(recurrence_rule, '$.type') END) = 'days_after_previous';
