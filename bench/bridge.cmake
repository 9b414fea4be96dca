# The bridge round trip from page script against a bare echo message handler (build/bench/bridge_bench).
if(TARGET kestrow_shell_harness)
  add_executable(bridge_bench ${CMAKE_CURRENT_LIST_DIR}/bridge_bench.cpp)
  target_link_libraries(bridge_bench PRIVATE kestrow_shell_harness kestrow_bench_results)
  target_compile_definitions(bridge_bench PRIVATE KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>")
  add_dependencies(bridge_bench kestrow-automation)
  set_target_properties(bridge_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
