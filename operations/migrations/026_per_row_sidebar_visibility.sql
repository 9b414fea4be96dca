ALTER TABLE tags ADD COLUMN show_in_sidebar INTEGER NOT NULL DEFAULT 1;

ALTER TABLE saved_views ADD COLUMN show_in_sidebar INTEGER NOT NULL DEFAULT 1;

UPDATE saved_views
SET show_in_sidebar = COALESCE((SELECT show_saved_views_in_sidebar FROM user_preferences WHERE id = 1), 1)
WHERE deleted_at IS NULL;

-- A filter that is not valid JSON is left alone rather than stopping the migration.
UPDATE saved_views
SET deleted_at = datetime('now')
WHERE deleted_at IS NULL
  AND (CASE WHEN json_valid(filter_json) THEN json_array_length(filter_json, '$.terms') END) = 1;
