# Headless tests of src/app: the command table, the dispatcher, the context and the placement rules.
add_executable(app_tests
  ${CMAKE_CURRENT_LIST_DIR}/app_dispatcher_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_capabilities_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_placement_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_workers_test.cpp)
target_link_libraries(app_tests PRIVATE kestrow_app_core kestrow_warnings GTest::gtest_main)
# The table is checked against the catalogue it is generated from, read as the file stands.
target_compile_definitions(app_tests PRIVATE KESTROW_COMMAND_CATALOGUE="${CMAKE_SOURCE_DIR}/config/commands.json")
set_target_properties(app_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(app_tests DISCOVERY_TIMEOUT 30)
add_test(NAME app.command_catalogue COMMAND ${KESTROW_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/app_command_catalogue.test.mjs)
