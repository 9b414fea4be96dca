-- op: dal.select_misc select
SELECT datetime('now') AS now
-- op: dal.begin execute
BEGIN IMMEDIATE
-- op: dal.commit execute
COMMIT
-- op: dal.rollback execute
ROLLBACK
