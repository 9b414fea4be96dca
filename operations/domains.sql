-- op: domains.select_domains_2 select
SELECT * FROM domains WHERE id = ? AND user_id = ? AND deleted_at IS NULL
