# The registry table is generated from operations/ (cmake/registry.cmake) and compiled in here.
kestrow_module(kestrow_sql_commands sql_commands kestrow_database SQLite::SQLite3)
target_sources(kestrow_sql_commands PRIVATE ${KESTROW_REGISTRY_CPP})
add_dependencies(kestrow_sql_commands kestrow_registry)
