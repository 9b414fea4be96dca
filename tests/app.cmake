# Headless tests of src/app: the command table, the dispatcher, the context and the placement rules.
add_executable(app_tests
  ${CMAKE_CURRENT_LIST_DIR}/app_dispatcher_test.cpp)
target_link_libraries(app_tests PRIVATE kestrow_app_core kestrow_warnings GTest::gtest_main)
gtest_discover_tests(app_tests DISCOVERY_TIMEOUT 30)
