ALTER TABLE projects ADD COLUMN project_type TEXT NOT NULL DEFAULT 'standard';
