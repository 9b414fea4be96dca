kestrow_module(kestrow_database database kestrow_platform SQLite::SQLite3)
