-- The filter reads of the daily planning: active tasks outside routines, and the views asked for.
-- op: planning_filters.select_task_tags select
SELECT t.*, CASE WHEN p.project_type = 'routine' THEN 1 ELSE 0 END AS is_routine, p.domain_id AS project_domain_id, (SELECT group_concat(tt.tag_id, ',') FROM task_tags tt JOIN tags tg ON tg.id = tt.tag_id WHERE tt.task_id = t.id AND tg.deleted_at IS NULL) AS tag_ids_csv, CASE WHEN EXISTS (SELECT 1 FROM task_blockers b WHERE b.task_id = t.id) THEN 1 ELSE 0 END AS has_blocker_flag FROM tasks t JOIN projects p ON p.id = t.project_id WHERE t.user_id = ? AND t.deleted_at IS NULL AND t.archived = 0 AND t.state = 'active' AND p.user_id = t.user_id AND p.deleted_at IS NULL AND p.status != 'invisible' AND p.project_type != 'routine' ORDER BY t.flat_position
-- op: planning_filters.select_tags select
SELECT id FROM tags WHERE user_id = ? AND deleted_at IS NULL
-- op: planning_filters.select_projects select
SELECT id FROM projects WHERE user_id = ? AND deleted_at IS NULL AND status != 'invisible'
-- op: planning_filters.select_domains select
SELECT id FROM domains WHERE user_id = ? AND deleted_at IS NULL
-- op: planning_filters.select_saved_views select
SELECT id, filter_json FROM saved_views WHERE user_id = ? AND deleted_at IS NULL
-- op: planning_filters.select_saved_views_2 select
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
SELECT id, filter_json FROM saved_views WHERE user_id = ? AND deleted_at IS NULL AND id IN ({ids})
