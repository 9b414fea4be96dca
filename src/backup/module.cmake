# Backups, integrity, restore, markers, confirmations and exports: plain functions over paths and seams.
kestrow_module(kestrow_backup backup kestrow_platform SQLite::SQLite3)
