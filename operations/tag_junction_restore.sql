-- Exact capture and re-creation of link rows, so undo puts back the rows that were there.
-- op: tag_junction_restore.select_by_table_tag_and_entity_ids select
-- slot: {"name": "table", "kind": "single", "allowed": ["task_tags", "project_tags"]}
-- slot: {"name": "entity_column", "kind": "single", "allowed": ["task_id", "project_id"]}
-- repeat: {"slot": "ids", "fixedParamCount": 1, "occurrences": 1}
SELECT * FROM {table} WHERE tag_id = ? AND {entity_column} IN ({ids})
-- op: tag_junction_restore.select_by_table_tag select
-- slot: {"name": "table", "kind": "single", "allowed": ["task_tags", "project_tags"]}
SELECT * FROM {table} WHERE tag_id = ?
-- op: tag_junction_restore.insert_into_table execute
-- slot: {"name": "table", "kind": "single", "allowed": ["task_tags", "project_tags"]}
-- slot: {"name": "columns", "kind": "columnNameList", "allowed": ["task_id", "project_id", "tag_id", "created_at"]}
-- repeat: {"slot": "values", "fixedParamCount": 0, "occurrences": 1}
INSERT INTO {table} ({columns}) VALUES ({values})
