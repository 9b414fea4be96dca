ALTER TABLE projects ADD COLUMN status_md TEXT;

ALTER TABLE projects ADD COLUMN status_md_format TEXT NOT NULL DEFAULT 'markdown';

ALTER TABLE projects ADD COLUMN status_md_updated_at TEXT;
