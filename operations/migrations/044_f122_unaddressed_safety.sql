DROP TABLE IF EXISTS _f122_unaddressed_safety_check;

CREATE TABLE _f122_unaddressed_safety_check (retired_count INTEGER NOT NULL CHECK (retired_count = 0));

INSERT INTO _f122_unaddressed_safety_check (retired_count)
SELECT COUNT(*) FROM tasks WHERE deleted_at IS NULL AND state = 'unaddressed';

DROP TABLE _f122_unaddressed_safety_check;
