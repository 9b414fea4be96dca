UPDATE tasks SET flat_position = tree_position WHERE deleted_at IS NULL AND flat_position IS NULL;
