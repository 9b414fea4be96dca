-- op: consent.select_ai_consent select
SELECT * FROM ai_consent WHERE category_id = ?
-- op: consent.select_ai_consent_2 select
SELECT COUNT(*) as c FROM ai_consent WHERE granted = 1
-- op: consent.select_ai_consent_3 select
SELECT * FROM ai_consent ORDER BY category_id
-- op: consent.insert_into_ai_consent execute
INSERT INTO ai_consent (id, category_id, consent_version) VALUES (?, ?, ?)
-- op: consent.update_ai_consent execute
UPDATE ai_consent SET granted = 0, revoked_at = datetime('now'), consent_version = ?, updated_at = datetime('now') WHERE category_id = ?
-- op: consent.update_ai_consent_2 execute
UPDATE ai_consent SET granted = 1, granted_at = datetime('now'), revoked_at = NULL, updated_at = datetime('now') WHERE category_id = ?
-- op: consent.update_ai_consent_3 execute
UPDATE ai_consent SET granted = 0, revoked_at = datetime('now'), updated_at = datetime('now') WHERE category_id = ?
-- op: consent.update_ai_consent_4 execute
UPDATE ai_consent SET granted = 0, revoked_at = datetime('now'), updated_at = datetime('now')
