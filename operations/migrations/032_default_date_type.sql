ALTER TABLE user_preferences ADD COLUMN default_date_type TEXT NOT NULL DEFAULT 'due' CHECK (default_date_type IN ('due', 'planned'));
