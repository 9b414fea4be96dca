ALTER TABLE user_preferences ADD COLUMN sidebar_mode TEXT NOT NULL DEFAULT 'expanded';

UPDATE user_preferences SET sidebar_mode = CASE WHEN sidebar_collapsed = 1 THEN 'rail' ELSE 'expanded' END;
