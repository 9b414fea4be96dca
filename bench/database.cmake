# db_select and db_execute through the dispatcher, each against a raw SQLite loop in the same run.
add_executable(database_bench ${CMAKE_CURRENT_LIST_DIR}/database_bench.cpp)
target_link_libraries(database_bench PRIVATE kestrow_app_core kestrow_sql_commands kestrow_warnings kestrow_bench_results)
set_target_properties(database_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
