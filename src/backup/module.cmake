# Backups, integrity, restore, markers, confirmations and exports: plain functions over paths and seams.
kestrow_module(kestrow_backup backup kestrow_platform SQLite::SQLite3)
# The command bodies in app/ call this module; linked here so app/module.cmake stays untouched.
target_link_libraries(kestrow_app_core PUBLIC kestrow_backup)
