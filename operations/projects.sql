-- Projects and routines, the Inbox, the project state and the project narrative.
-- op: projects.select_projects select
SELECT * FROM projects WHERE id = ?
-- op: projects.select_projects_2 select
SELECT * FROM projects WHERE user_id = ? AND deleted_at IS NULL AND status != 'invisible' ORDER BY position
-- op: projects.select_projects_3 select
SELECT * FROM projects WHERE user_id = ? AND status = ? AND deleted_at IS NULL ORDER BY position
-- op: projects.select_projects_5 select
SELECT 1 AS found FROM projects WHERE user_id = ? AND project_type = ? AND is_inbox = 0 AND deleted_at IS NULL LIMIT 1
-- op: projects.select_tasks select
SELECT COUNT(*) AS count FROM tasks WHERE project_id = ? AND deleted_at IS NULL
-- op: projects.select_projects_9 select
SELECT * FROM projects WHERE user_id = ? AND status = 'invisible' AND deleted_at IS NULL ORDER BY name
-- op: projects.select_projects_10 select
SELECT * FROM projects WHERE user_id = ? AND is_inbox = 1 AND deleted_at IS NULL LIMIT 1
-- op: projects.select_projects_6 select
SELECT * FROM projects WHERE id = ? AND user_id = ?
-- op: projects.select_projects_4 select
-- repeat: {"slot": "statuses", "fixedParamCount": 2, "occurrences": 1}
SELECT * FROM projects WHERE user_id = ? AND project_type = ? AND is_inbox = 0 AND deleted_at IS NULL AND status IN ({statuses}) ORDER BY position
-- op: projects.select_projects_7 select
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
SELECT p.id, p.name, d.color FROM projects p LEFT JOIN domains d ON d.id = p.domain_id WHERE p.id IN ({ids})
-- op: projects.select_projects_8 select
SELECT status_md, status_md_updated_at FROM projects WHERE id = ? AND user_id = ?
-- op: projects.select_tasks_2 select
SELECT id FROM tasks WHERE project_id = ? AND deleted_at IS NULL
-- op: projects.insert_into_projects_2 execute
INSERT INTO projects (id, user_id, name, status, is_inbox, position) VALUES (?, ?, ?, ?, ?, ?)
-- op: projects.insert_into_projects execute
INSERT INTO projects (id, user_id, domain_id, name, description, position, project_type) VALUES (?, ?, ?, ?, ?, ?, ?)
-- op: projects.update_projects_4 execute
UPDATE projects SET deleted_at = datetime('now') WHERE id = ?
-- op: projects.update_projects execute
-- slot: {"name": "set_clause", "kind": "columnSetClause", "allowed": ["name", "description", "domain_id", "project_type", "include_progress_task"]}
UPDATE projects SET {set_clause}, updated_at = datetime('now') WHERE id = ?
-- op: projects.update_projects_6 execute
UPDATE projects SET status = ?, completed_at = ?, updated_at = datetime('now') WHERE id = ?
-- op: projects.update_projects_2 execute
UPDATE projects SET status_md = ?, status_md_updated_at = ?, updated_at = datetime('now') WHERE id = ? AND status_md_updated_at IS ?
-- op: projects.update_projects_7 execute
UPDATE projects SET status_md = ?, status_md_updated_at = ?, updated_at = datetime('now') WHERE id = ?
-- op: projects.update_projects_3 execute
UPDATE projects SET deleted_at = ?, updated_at = datetime('now') WHERE id = ?
-- op: projects.update_tasks execute
UPDATE tasks SET deleted_at = ?, updated_at = datetime('now') WHERE id = ?
-- op: projects.update_projects_5 execute
UPDATE projects SET deleted_at = NULL WHERE id = ?
-- op: projects.update_tasks_2 execute
UPDATE tasks SET deleted_at = NULL WHERE id = ?
