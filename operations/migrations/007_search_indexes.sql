CREATE VIRTUAL TABLE IF NOT EXISTS search_tasks USING fts5 (task_id UNINDEXED, title, tokenize = 'unicode61 remove_diacritics 2');

CREATE VIRTUAL TABLE IF NOT EXISTS search_projects USING fts5 (project_id UNINDEXED, name, tokenize = 'unicode61 remove_diacritics 2');

CREATE VIRTUAL TABLE IF NOT EXISTS search_routines USING fts5 (routine_id UNINDEXED, name, tokenize = 'unicode61 remove_diacritics 2');

CREATE VIRTUAL TABLE IF NOT EXISTS search_routine_items USING fts5 (item_id UNINDEXED, title, tokenize = 'unicode61 remove_diacritics 2');
