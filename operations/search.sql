-- op: search.select_tasks_2 select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT id, title, deleted_at FROM tasks WHERE id IN ({ids})
-- op: search.select_projects select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT id, name, deleted_at FROM projects WHERE id IN ({ids})
