# The AI-access status check, its child process and trust rule, and the start command.
add_executable(mcp_status_tests
  ${CMAKE_CURRENT_LIST_DIR}/mcp_status_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mcp_status_probe_test.cpp
  # The bodies are compiled in directly, so these tests do not wait on the rest of the host.
  ${CMAKE_SOURCE_DIR}/src/app/bodies_mcp_status.cpp
  ${CMAKE_SOURCE_DIR}/src/app/command_call.cpp)
target_include_directories(mcp_status_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(mcp_status_tests PRIVATE KESTROW_TEST_TRUSTED_BASE="${CMAKE_BINARY_DIR}")
target_link_libraries(mcp_status_tests PRIVATE kestrow_mcp_status kestrow_backup kestrow_warnings GTest::gtest_main)
# A folder of its own: the start command looks beside the running program.
set_target_properties(mcp_status_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-programs/mcp_status)
gtest_discover_tests(mcp_status_tests TEST_PREFIX mcp_status. DISCOVERY_TIMEOUT 30)
