DROP INDEX IF EXISTS idx_routine_items_routine;

DROP INDEX IF EXISTS idx_routines_daily;

DROP INDEX IF EXISTS idx_routines_user;

DROP INDEX IF EXISTS idx_routine_session_items_session;

DROP INDEX IF EXISTS idx_routine_session_items_item;

DROP INDEX IF EXISTS idx_routine_sessions_routine;

DROP TABLE IF EXISTS routine_session_items;

DROP TABLE IF EXISTS routine_sessions;

DROP TABLE IF EXISTS routine_items;

DROP TABLE IF EXISTS routines;

DROP TABLE IF EXISTS search_routines;

DROP TABLE IF EXISTS search_routine_items;
