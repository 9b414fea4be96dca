-- Full-text search over tasks and projects, and the tag name search.
-- A task's head is its title, waiting-for text and text blockers' texts, the non-empty ones joined by
-- one space: the form the page writes for each task, so a restart finds those entries right.
-- The start-up check builds it in full only for a task with a waiting-for or a text blocker; for the
-- others it is the title. Most tasks have neither, and reading the blockers in order and joining the
-- parts, done for every entry, were most of the check's cost.
-- op: search.select_tags select
SELECT id, name FROM tags WHERE name LIKE ? ESCAPE '\' AND user_id = ? AND deleted_at IS NULL LIMIT 10
-- op: search.select_tasks select
SELECT title, waiting_for, description FROM tasks WHERE id = ?
-- op: search.select_task_blockers select
SELECT blocker_text FROM task_blockers WHERE task_id = ? AND blocker_type = 'text' ORDER BY created_at, id
-- op: search.select_search_tasks select
-- slot: {"name": "invisible_clause", "kind": "single", "allowed": ["", "AND p.status != 'invisible'"]}
-- slot: {"name": "routine_clause", "kind": "single", "allowed": ["", "AND (p.project_type IS NULL OR p.project_type != 'routine')"]}
SELECT t.id AS task_id, t.title, t.project_id, t.state, p.name AS project_name, p.status AS project_status, CASE WHEN max(1, COALESCE(NULLIF(instr(lower(s.body_text), lower(?)), 0), instr(highlight(search_tasks, 2, char(1), ''), char(1))) - 100) = 1 THEN substr(s.body_text, 1, 300) ELSE substr(s.body_text, max(1, COALESCE(NULLIF(instr(lower(s.body_text), lower(?)), 0), instr(highlight(search_tasks, 2, char(1), ''), char(1))) - 100) + instr(substr(s.body_text, max(1, COALESCE(NULLIF(instr(lower(s.body_text), lower(?)), 0), instr(highlight(search_tasks, 2, char(1), ''), char(1))) - 100), 21), ' '), 300) END AS body_excerpt, (instr(highlight(search_tasks, 1, char(1), ''), char(1)) > 0) AS head_hit FROM search_tasks s JOIN tasks t ON t.id = s.task_id JOIN projects p ON p.id = t.project_id WHERE search_tasks MATCH ? AND t.user_id = ? AND t.deleted_at IS NULL AND p.deleted_at IS NULL {invisible_clause} {routine_clause} LIMIT 20
-- op: search.select_search_tasks_match select
SELECT task_id FROM search_tasks WHERE search_tasks MATCH ?
-- op: search.select_search_projects select
-- slot: {"name": "invisible_clause", "kind": "single", "allowed": ["", "AND p.status != 'invisible'"]}
SELECT s.project_id, s.head_text AS name, p.status, CASE WHEN max(1, COALESCE(NULLIF(instr(lower(s.desc_text), lower(?)), 0), instr(highlight(search_projects, 2, char(1), ''), char(1))) - 100) = 1 THEN substr(s.desc_text, 1, 300) ELSE substr(s.desc_text, max(1, COALESCE(NULLIF(instr(lower(s.desc_text), lower(?)), 0), instr(highlight(search_projects, 2, char(1), ''), char(1))) - 100) + instr(substr(s.desc_text, max(1, COALESCE(NULLIF(instr(lower(s.desc_text), lower(?)), 0), instr(highlight(search_projects, 2, char(1), ''), char(1))) - 100), 21), ' '), 300) END AS desc_excerpt, CASE WHEN max(1, COALESCE(NULLIF(instr(lower(s.body_text), lower(?)), 0), instr(highlight(search_projects, 3, char(1), ''), char(1))) - 100) = 1 THEN substr(s.body_text, 1, 300) ELSE substr(s.body_text, max(1, COALESCE(NULLIF(instr(lower(s.body_text), lower(?)), 0), instr(highlight(search_projects, 3, char(1), ''), char(1))) - 100) + instr(substr(s.body_text, max(1, COALESCE(NULLIF(instr(lower(s.body_text), lower(?)), 0), instr(highlight(search_projects, 3, char(1), ''), char(1))) - 100), 21), ' '), 300) END AS body_excerpt, (instr(highlight(search_projects, 1, char(1), ''), char(1)) > 0) AS head_hit, (instr(highlight(search_projects, 2, char(1), ''), char(1)) > 0) AS desc_hit FROM search_projects s JOIN projects p ON p.id = s.project_id WHERE search_projects MATCH ? AND p.user_id = ? AND p.deleted_at IS NULL {invisible_clause} LIMIT 10
-- op: search.select_search_projects_match select
SELECT project_id FROM search_projects WHERE search_projects MATCH ?
-- op: search.select_project_for_fts select
SELECT name, description, status_md FROM projects WHERE id = ?
-- op: search.select_tasks_2 select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT id, title, deleted_at FROM tasks WHERE id IN ({ids})
-- op: search.select_projects select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT id, name, deleted_at FROM projects WHERE id IN ({ids})
-- op: search.insert_into_search_tasks execute
INSERT INTO search_tasks (task_id, head_text, body_text) VALUES (?, ?, ?)
-- op: search.delete_from_search_tasks execute
DELETE FROM search_tasks WHERE task_id = ?
-- op: search.insert_into_search_projects execute
INSERT INTO search_projects (project_id, head_text, desc_text, body_text) VALUES (?, ?, ?, ?)
-- op: search.delete_from_search_projects execute
DELETE FROM search_projects WHERE project_id = ?
-- op: search.delete_from_search_tasks_2 execute
DELETE FROM search_tasks
-- op: search.insert_into_search_tasks_2 execute
INSERT INTO search_tasks (task_id, head_text, body_text) SELECT t.id, substr(CASE WHEN t.title != '' THEN ' ' || t.title ELSE '' END || CASE WHEN t.waiting_for != '' THEN ' ' || t.waiting_for ELSE '' END || COALESCE((SELECT group_concat(' ' || b.blocker_text, '') FROM (SELECT blocker_text FROM task_blockers WHERE task_id = t.id AND blocker_type = 'text' AND blocker_text != '' ORDER BY created_at, id) b), ''), 2), COALESCE(t.description, '') FROM tasks t WHERE t.deleted_at IS NULL
-- op: search.insert_into_search_projects_2 execute
INSERT INTO search_projects (project_id, head_text, desc_text, body_text) SELECT id, COALESCE(name, ''), COALESCE(description, ''), COALESCE(status_md, '') FROM projects WHERE deleted_at IS NULL
-- op: search.delete_from_search_projects_2 execute
DELETE FROM search_projects
-- op: search.delete_stale_search_tasks execute
DELETE FROM search_tasks WHERE rowid IN (SELECT s.id FROM search_tasks_content s LEFT JOIN tasks t ON t.id = s.c0 AND t.deleted_at IS NULL WHERE t.id IS NULL OR s.c2 IS NOT COALESCE(t.description, '') OR s.c1 IS NOT CASE WHEN t.waiting_for IS NULL AND t.id NOT IN (SELECT task_id FROM task_blockers WHERE blocker_type = 'text') THEN COALESCE(t.title, '') ELSE substr(CASE WHEN t.title != '' THEN ' ' || t.title ELSE '' END || CASE WHEN t.waiting_for != '' THEN ' ' || t.waiting_for ELSE '' END || COALESCE((SELECT group_concat(' ' || b.blocker_text, '') FROM (SELECT blocker_text FROM task_blockers WHERE task_id = t.id AND blocker_type = 'text' AND blocker_text != '' ORDER BY created_at, id) b), ''), 2) END)
-- op: search.delete_stale_search_projects execute
DELETE FROM search_projects WHERE rowid IN (SELECT s.id FROM search_projects_content s LEFT JOIN projects p ON p.id = s.c0 AND p.deleted_at IS NULL WHERE p.id IS NULL OR s.c1 IS NOT COALESCE(p.name, '') OR s.c2 IS NOT COALESCE(p.description, '') OR s.c3 IS NOT COALESCE(p.status_md, ''))
-- op: search.insert_missing_search_tasks execute
INSERT INTO search_tasks (task_id, head_text, body_text) SELECT t.id, substr(CASE WHEN t.title != '' THEN ' ' || t.title ELSE '' END || CASE WHEN t.waiting_for != '' THEN ' ' || t.waiting_for ELSE '' END || COALESCE((SELECT group_concat(' ' || b.blocker_text, '') FROM (SELECT blocker_text FROM task_blockers WHERE task_id = t.id AND blocker_type = 'text' AND blocker_text != '' ORDER BY created_at, id) b), ''), 2), COALESCE(t.description, '') FROM tasks t WHERE t.deleted_at IS NULL AND t.id NOT IN (SELECT c0 FROM search_tasks_content WHERE c0 IS NOT NULL)
-- op: search.insert_missing_search_projects execute
INSERT INTO search_projects (project_id, head_text, desc_text, body_text) SELECT id, COALESCE(name, ''), COALESCE(description, ''), COALESCE(status_md, '') FROM projects WHERE deleted_at IS NULL AND id NOT IN (SELECT c0 FROM search_projects_content WHERE c0 IS NOT NULL)
-- op: search.select_search_index_counts select
SELECT te.task_entries, te.covered_tasks, (SELECT count(*) FROM tasks WHERE deleted_at IS NULL) AS live_tasks, pe.project_entries, pe.covered_projects, (SELECT count(*) FROM projects WHERE deleted_at IS NULL) AS live_projects FROM (SELECT count(*) AS task_entries, count(DISTINCT CAST(c0 AS TEXT)) AS covered_tasks FROM search_tasks_content) te, (SELECT count(*) AS project_entries, count(DISTINCT CAST(c0 AS TEXT)) AS covered_projects FROM search_projects_content) pe
-- op: search.delete_duplicate_search_tasks execute
DELETE FROM search_tasks WHERE rowid IN (SELECT id FROM (SELECT id, row_number() OVER (PARTITION BY c0 ORDER BY id) AS n FROM search_tasks_content) WHERE n > 1)
-- op: search.delete_duplicate_search_projects execute
DELETE FROM search_projects WHERE rowid IN (SELECT id FROM (SELECT id, row_number() OVER (PARTITION BY c0 ORDER BY id) AS n FROM search_projects_content) WHERE n > 1)
