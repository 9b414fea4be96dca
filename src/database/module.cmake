kestrow_module(kestrow_database database SQLite::SQLite3)
