-- op: migrations._migrations_table.0 execute
CREATE TABLE IF NOT EXISTS _migrations ( name TEXT PRIMARY KEY, applied_at TEXT NOT NULL DEFAULT (datetime('now')) )
-- op: migrations._migrations_table.1 select
SELECT name FROM _migrations ORDER BY name
-- op: migrations.drop_view execute
-- slot: {"name": "view_name", "kind": "single", "allowed": ["tasks_visible"]}
DROP VIEW {view_name}
-- op: migrations.record_applied execute
INSERT OR IGNORE INTO _migrations (name) VALUES (?)
-- op: migrations.record_applied_list execute
INSERT OR IGNORE INTO _migrations (name) SELECT value FROM json_each(?)
-- op: migrations.begin execute
BEGIN IMMEDIATE
-- op: migrations.commit execute
COMMIT
-- op: migrations.rollback execute
ROLLBACK
-- statements: migrations/order.txt
-- op: migrations.999_test_migration.0 execute
CREATE TABLE test_table (id INTEGER PRIMARY KEY)
