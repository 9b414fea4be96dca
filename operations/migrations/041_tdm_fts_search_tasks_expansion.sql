DROP TABLE IF EXISTS search_tasks;

CREATE VIRTUAL TABLE search_tasks USING fts5 (task_id UNINDEXED, fts_text, tokenize = 'unicode61 remove_diacritics 2');

INSERT INTO search_tasks (task_id, fts_text)
SELECT t.id,
       t.title || ' ' || COALESCE(t.waiting_for, '') || ' '
         || COALESCE((SELECT group_concat(b.blocker_text, ' ')
                      FROM (SELECT blocker_text FROM task_blockers
                            WHERE task_id = t.id AND blocker_type = 'text' AND blocker_text IS NOT NULL
                            ORDER BY created_at, id) b), '')
FROM tasks t
WHERE t.deleted_at IS NULL;
