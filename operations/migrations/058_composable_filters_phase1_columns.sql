ALTER TABLE saved_views ADD COLUMN broken_terms TEXT;

ALTER TABLE saved_views ADD COLUMN available_in_daily_planning INTEGER NOT NULL DEFAULT 0;

ALTER TABLE saved_views ADD COLUMN daily_planning_selected INTEGER NOT NULL DEFAULT 0;

ALTER TABLE user_preferences ADD COLUMN filter_hint_dismissed INTEGER NOT NULL DEFAULT 0;
