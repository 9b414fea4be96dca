DELETE FROM view_column_configs;
