-- op: lifecycle_invariants.select_tasks select
SELECT id, title, state, routine_task_state, archived FROM tasks WHERE archived = 1 AND state = 'active' AND deleted_at IS NULL
