-- The contract seeds live only in the host and are consulted after the table.
-- op: __contracts_and_tests_seed_bound_value__ select
SELECT ?1 AS echoed
-- op: __contracts_and_tests_seed_identifier_slot__ execute
-- slot: {"name": "target_table", "kind": "single", "allowed": ["seed_allowed_table_a", "seed_allowed_table_b"]}
SELECT 1 AS ok /* {target_table} */
-- op: __contracts_and_tests_seed_decode_probe__ select
SELECT * FROM decode_probe
