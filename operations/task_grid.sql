-- A row's place in one of its three orders (tree, flat list, daily list).
-- op: task_grid.update_tasks_position execute
-- slot: {"name": "position_column", "kind": "single", "allowed": ["tree_position", "flat_position", "daily_position"]}
UPDATE tasks SET {position_column} = ?, updated_at = datetime('now') WHERE id = ?
