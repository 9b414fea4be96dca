# Task creation, prefix search and the search-index rebuild through the interface's domain modules (Node
# over the headless command runner) against the same statements on a raw SQLite connection.
add_executable(tasks_bench ${CMAKE_CURRENT_LIST_DIR}/tasks_bench.cpp)
target_link_libraries(tasks_bench PRIVATE kestrow_migrations_support kestrow_sql_commands kestrow_bench_results)
target_compile_definitions(tasks_bench PRIVATE
  KESTROW_COMMAND_RUNNER_PATH="$<TARGET_FILE:command-runner>"
  KESTROW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(tasks_bench command-runner)
set_target_properties(tasks_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
