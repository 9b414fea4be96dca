ALTER TABLE user_preferences ADD COLUMN show_saved_views_in_sidebar INTEGER NOT NULL DEFAULT 1;
