ALTER TABLE saved_views ADD COLUMN position TEXT NOT NULL DEFAULT '';

UPDATE saved_views SET position = printf('%016d', rowid) WHERE deleted_at IS NULL;
