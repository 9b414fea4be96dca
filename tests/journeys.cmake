# Users' journeys through the real program under Xvfb, driven by WebKitWebDriver, and the program
# killed between the steps of its start. Every test runs in a process of its own with its own X
# server and data folder. They run one at a time, with nothing beside them: under a loaded machine
# the real window's timing is not what a user sees, and the other window tests suffer beside them.
if(NOT KESTROW_DESKTOP)
  return()
endif()
add_library(kestrow_journeys_support STATIC ${CMAKE_CURRENT_LIST_DIR}/journeys_support.cpp)
target_link_libraries(kestrow_journeys_support PUBLIC kestrow_shell_harness kestrow_migrations_support GTest::gtest)
target_compile_definitions(kestrow_journeys_support PRIVATE
  KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>"
  KESTROW_TEST_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts")
add_dependencies(kestrow_journeys_support kestrow-automation)

foreach(family first_start kill_points working_day safety start_and_end)
  add_executable(journeys_${family}_tests ${CMAKE_CURRENT_LIST_DIR}/journeys_${family}_test.cpp)
  target_link_libraries(journeys_${family}_tests PRIVATE kestrow_journeys_support GTest::gtest_main)
  set_target_properties(journeys_${family}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(journeys_${family}_tests TEST_PREFIX "journeys." DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
endforeach()
target_compile_definitions(journeys_kill_points_tests PRIVATE KESTROW_TEST_SUMMARY_DIR="${CMAKE_BINARY_DIR}/test-summaries")

# Updates from a loopback feed: installed and started, one that did not take, and kills during the
# download and at every step of the install.
add_executable(journeys_update_tests ${CMAKE_CURRENT_LIST_DIR}/journeys_update_test.cpp)
target_link_libraries(journeys_update_tests PRIVATE kestrow_journeys_support kestrow_updater_test_support
  GTest::gtest_main)
target_compile_definitions(journeys_update_tests PRIVATE
  KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>" KESTROW_APP_VERSION="${KESTROW_APP_VERSION}")
set_target_properties(journeys_update_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(journeys_update_tests TEST_PREFIX "journeys." DISCOVERY_TIMEOUT 30
  PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
