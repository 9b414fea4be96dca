# A verified backup of a 200 MB database against cp of the same file (build/bench/backup_bench).
add_executable(backup_bench ${CMAKE_CURRENT_LIST_DIR}/backup_bench.cpp)
target_link_libraries(backup_bench PRIVATE kestrow_backup kestrow_warnings kestrow_bench_results)
set_target_properties(backup_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
