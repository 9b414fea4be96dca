-- op: sync.select_ai_access_enabled select
-- host-only
SELECT ai_access_enabled, ai_last_contact_at FROM user_preferences WHERE id = 1
-- op: sync.select_data_version select
-- host-only
-- own-connection
PRAGMA data_version
-- op: sync.select_pending_external_undo select
SELECT * FROM pending_external_undo ORDER BY created_at ASC, rowid ASC
-- op: sync.delete_pending_external_undo execute
DELETE FROM pending_external_undo
-- op: sync.delete_pending_external_undo_by_ids execute
-- repeat: {"slot": "ids", "fixedParamCount": 0, "occurrences": 1}
DELETE FROM pending_external_undo WHERE id IN ({ids})
