# The task grid in the real program (WebKitGTK), rows fetched included, against a plain table of the
# same rows drawn in the same page and against the rows fetched alone, and one cell edit a run
# (build/bench/grid_window_bench).
if(TARGET kestrow_shell_harness)
  add_executable(grid_window_bench ${CMAKE_CURRENT_LIST_DIR}/grid_window_bench.cpp)
  target_link_libraries(grid_window_bench PRIVATE kestrow_shell_harness kestrow_migrations_support kestrow_bench_results)
  target_compile_definitions(grid_window_bench PRIVATE KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>")
  add_dependencies(grid_window_bench kestrow-automation)
  set_target_properties(grid_window_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
