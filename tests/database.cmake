# The data layer: connection targets, the pool, the pool map, the registry, the gate and the commands.
add_executable(database_tests
  ${CMAKE_CURRENT_LIST_DIR}/database_targets_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_pool_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_load_test.cpp)
target_link_libraries(database_tests PRIVATE kestrow_database kestrow_warnings GTest::gtest_main)
gtest_discover_tests(database_tests TEST_PREFIX database. DISCOVERY_TIMEOUT 30)
