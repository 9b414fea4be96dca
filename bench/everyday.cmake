# Everyday actions in the real program (WebKitGTK) on a file of 100,000 tasks, each from its input
# event to the painted result (build/bench/everyday_bench).
if(TARGET kestrow_shell_harness)
  add_executable(everyday_bench ${CMAKE_CURRENT_LIST_DIR}/everyday_bench.cpp)
  target_link_libraries(everyday_bench PRIVATE kestrow_shell_harness kestrow_migrations_support kestrow_bench_results)
  target_compile_definitions(everyday_bench PRIVATE KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>")
  add_dependencies(everyday_bench kestrow-automation)
  set_target_properties(everyday_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
