ALTER TABLE user_preferences ADD COLUMN tutorial_seeded INTEGER NOT NULL DEFAULT 0;
