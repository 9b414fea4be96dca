# The migrations through the headless command runner against the same statements on a raw connection.
add_executable(migrations_bench ${CMAKE_CURRENT_LIST_DIR}/migrations_bench.cpp)
target_link_libraries(migrations_bench PRIVATE kestrow_migrations_support kestrow_bench_results)
target_compile_definitions(migrations_bench PRIVATE KESTROW_COMMAND_RUNNER_PATH="$<TARGET_FILE:command-runner>")
add_dependencies(migrations_bench command-runner)
set_target_properties(migrations_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
