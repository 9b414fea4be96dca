# The interface's start-up in the real program under Xvfb, driven by WebKitWebDriver: a new file, an old
# one, and the failures that end on their own screens. A second test program answers another channel.
if(NOT KESTROW_DESKTOP)
  return()
endif()
add_executable(kestrow-automation-alpha ${CMAKE_CURRENT_LIST_DIR}/shell_test_program.cpp)
target_link_libraries(kestrow-automation-alpha PRIVATE kestrow_host)
target_compile_definitions(kestrow-automation-alpha PRIVATE KESTROW_TEST_CHANNEL="alpha"
  KESTROW_APP_VERSION="${KESTROW_APP_VERSION}")
set_target_properties(kestrow-automation-alpha PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

add_executable(boot_desktop_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/boot_desktop_e2e_test.cpp)
target_link_libraries(boot_desktop_e2e_tests PRIVATE kestrow_shell_harness kestrow_migrations_support SQLite::SQLite3
  GTest::gtest_main)
target_compile_definitions(boot_desktop_e2e_tests PRIVATE
  KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>"
  KESTROW_OTHER_CHANNEL_PROGRAM="$<TARGET_FILE:kestrow-automation-alpha>"
  KESTROW_TEST_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts"
  KESTROW_TEST_SUMMARY_DIR="${CMAKE_BINARY_DIR}/test-summaries")
add_dependencies(boot_desktop_e2e_tests kestrow-automation kestrow-automation-alpha)
set_target_properties(boot_desktop_e2e_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME boot_desktop_e2e COMMAND boot_desktop_e2e_tests)
set_tests_properties(boot_desktop_e2e PROPERTIES TIMEOUT 600)
