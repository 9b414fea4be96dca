add_executable(sql_commands_tests
  ${CMAKE_CURRENT_LIST_DIR}/sql_commands_gate_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_commands_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_commands_registry_test.cpp)
target_link_libraries(sql_commands_tests PRIVATE kestrow_app_core kestrow_sql_commands kestrow_warnings GTest::gtest_main)
target_compile_definitions(sql_commands_tests PRIVATE KESTROW_GATE_CASES="${CMAKE_CURRENT_LIST_DIR}/gate_cases.json")
target_compile_definitions(sql_commands_tests PRIVATE
  KESTROW_FIXED_OPERATIONS="${CMAKE_CURRENT_LIST_DIR}/fixtures/registry/fixed_operations.json")
gtest_discover_tests(sql_commands_tests TEST_PREFIX sql_commands. DISCOVERY_TIMEOUT 30)

add_test(NAME sql_commands.generator COMMAND ${KESTROW_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/sql_commands_generator.test.mjs)
