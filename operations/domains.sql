-- Domains: coloured areas of life that projects belong to.
-- op: domains.select_domains select
SELECT * FROM domains WHERE user_id = ? AND deleted_at IS NULL ORDER BY position
-- op: domains.select_domains_2 select
SELECT * FROM domains WHERE id = ? AND user_id = ? AND deleted_at IS NULL
-- op: domains.select_domains_3 select
SELECT * FROM domains WHERE id = ? AND user_id = ?
-- op: domains.select_projects select
SELECT id FROM projects WHERE domain_id = ?
-- op: domains.select_domains_4 select
SELECT * FROM domains WHERE id = ?
-- op: domains.insert_into_domains execute
INSERT INTO domains (id, user_id, name, color, position) VALUES (?, ?, ?, ?, ?)
-- op: domains.update_domains_2 execute
UPDATE domains SET deleted_at = ?, updated_at = datetime('now') WHERE id = ?
-- op: domains.update_projects execute
UPDATE projects SET domain_id = NULL, updated_at = datetime('now') WHERE domain_id = ?
-- op: domains.update_domains_3 execute
UPDATE domains SET deleted_at = datetime('now') WHERE id = ?
-- op: domains.update_domains_4 execute
UPDATE domains SET deleted_at = NULL WHERE id = ?
-- op: domains.update_domains execute
-- slot: {"name": "set_clause", "kind": "columnSetClause", "allowed": ["name", "color"]}
UPDATE domains SET {set_clause}, updated_at = datetime('now') WHERE id = ?
-- op: domains.update_projects_2 execute
UPDATE projects SET domain_id = ?, updated_at = datetime('now') WHERE id = ?
