# The schema migrations on a raw SQLite connection, and migrations-tool (build/migrations-tool), which the
# interface tests and the benchmark use to prepare and read database files.
add_library(kestrow_migrations_support STATIC ${CMAKE_CURRENT_LIST_DIR}/migrations_support.cpp)
target_include_directories(kestrow_migrations_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kestrow_migrations_support PUBLIC kestrow_warnings kestrow_platform SQLite::SQLite3)
target_compile_definitions(kestrow_migrations_support PUBLIC
  KESTROW_MIGRATIONS_DIR="${CMAKE_SOURCE_DIR}/operations/migrations"
  KESTROW_MIGRATION_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures/migrations"
  KESTROW_SCHEMA_SNAPSHOT="${CMAKE_SOURCE_DIR}/tests/fixtures/schema/schema.txt")

add_executable(migrations_tests ${CMAKE_CURRENT_LIST_DIR}/migrations_test.cpp)
target_link_libraries(migrations_tests PRIVATE kestrow_migrations_support GTest::gtest_main)
gtest_discover_tests(migrations_tests TEST_PREFIX "migrations." DISCOVERY_TIMEOUT 30)

add_executable(migrations-tool ${CMAKE_CURRENT_LIST_DIR}/migrations_tool.cpp)
target_link_libraries(migrations-tool PRIVATE kestrow_migrations_support)
set_target_properties(migrations-tool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
