-- The column order and hidden columns of each grid view. A save is one upsert: on insert a missing
-- field brings the view's default; on update only the fields flagged present change, except that a
-- removed row comes back with the values given (its old ones no longer count). The read of the row's
-- id, the update and the insert are the earlier three-step save; the interface no longer calls them,
-- but undo entries written by the AI tool server outside the program may name them.
-- op: column_config.select_view_column_configs select
SELECT column_order, hidden_columns FROM view_column_configs WHERE user_id = ? AND entity_type = ? AND entity_id = ? AND deleted_at IS NULL
-- op: column_config.select_view_column_configs_2 select
SELECT id FROM view_column_configs WHERE user_id = ? AND entity_type = ? AND entity_id = ? AND deleted_at IS NULL
-- op: column_config.update_view_column_configs execute
-- slot: {"name": "set_clause", "kind": "columnSetClause", "allowed": ["column_order", "hidden_columns"]}
UPDATE view_column_configs SET {set_clause}, updated_at = datetime('now') WHERE id = ?
-- op: column_config.insert_into_view_column_configs execute
INSERT INTO view_column_configs (id, user_id, entity_type, entity_id, column_order, hidden_columns) VALUES (?, ?, ?, ?, ?, ?)
-- op: column_config.upsert_view_column_configs execute
INSERT INTO view_column_configs (id, user_id, entity_type, entity_id, column_order, hidden_columns) VALUES (?, ?, ?, ?, ?, ?)
ON CONFLICT (user_id, entity_type, entity_id) DO UPDATE SET
column_order = CASE WHEN ? OR view_column_configs.deleted_at IS NOT NULL THEN excluded.column_order ELSE view_column_configs.column_order END,
hidden_columns = CASE WHEN ? OR view_column_configs.deleted_at IS NOT NULL THEN excluded.hidden_columns ELSE view_column_configs.hidden_columns END,
updated_at = CASE WHEN ? OR view_column_configs.deleted_at IS NOT NULL THEN datetime('now') ELSE view_column_configs.updated_at END,
deleted_at = NULL
