-- op: dal.select_misc select
SELECT datetime('now') AS now
