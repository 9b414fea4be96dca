# Memory over a long session of scripted work in the real program, against a bare GTK and WebKitGTK
# window (build/bench/memory_bench; KESTROW_MEMORY_BENCH_MINUTES=30 for the long form).
if(TARGET kestrow_shell_harness AND TARGET blank_window)
  add_executable(memory_bench ${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp)
  target_link_libraries(memory_bench PRIVATE kestrow_shell_harness kestrow_bench_results)
  target_compile_definitions(memory_bench PRIVATE
    KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>" BLANK_WINDOW_PATH="$<TARGET_FILE:blank_window>")
  add_dependencies(memory_bench kestrow-automation blank_window)
  set_target_properties(memory_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
