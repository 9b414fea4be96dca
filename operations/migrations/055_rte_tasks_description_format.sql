ALTER TABLE tasks ADD COLUMN description_format TEXT NOT NULL DEFAULT 'markdown';

ALTER TABLE tasks ADD COLUMN description_updated_at TEXT;
