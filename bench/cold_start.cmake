# Cold start of the desktop program against a bare GTK and WebKitGTK window (build/bench/cold_start_bench).
if(TARGET kestrow_shell_harness)
  add_executable(blank_window ${CMAKE_CURRENT_LIST_DIR}/blank_window.cpp)
  target_link_libraries(blank_window PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)
  set_target_properties(blank_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-support)

  add_executable(cold_start_bench ${CMAKE_CURRENT_LIST_DIR}/cold_start_bench.cpp)
  target_link_libraries(cold_start_bench PRIVATE kestrow_shell_harness kestrow_migrations_support kestrow_bench_results)
  target_compile_definitions(cold_start_bench PRIVATE
    KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>" BLANK_WINDOW_PATH="$<TARGET_FILE:blank_window>")
  add_dependencies(cold_start_bench kestrow-automation blank_window)
  set_target_properties(cold_start_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
