# The real program under Xvfb (the test binary starts its own X server) and the test program that
# WebKitWebDriver drives.
if(NOT KESTROW_DESKTOP)
  return()
endif()
find_package(X11 REQUIRED)
pkg_check_modules(SHELL_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SHELL_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)

add_executable(kestrow-automation ${CMAKE_CURRENT_LIST_DIR}/shell_test_program.cpp)
target_link_libraries(kestrow-automation PRIVATE kestrow_host)
target_compile_definitions(kestrow-automation PRIVATE KESTROW_APP_VERSION="${KESTROW_APP_VERSION}")
set_target_properties(kestrow-automation PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

add_library(kestrow_shell_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/shell_harness.cpp)
target_include_directories(kestrow_shell_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kestrow_shell_harness PUBLIC kestrow_warnings nlohmann_json::nlohmann_json X11::X11 X11::Xtst
  SQLite::SQLite3 Threads::Threads
  PkgConfig::SHELL_HTTPLIB PkgConfig::SHELL_PIXBUF)

add_executable(shell_program_tests ${CMAKE_CURRENT_LIST_DIR}/shell_program_test.cpp)
target_link_libraries(shell_program_tests PRIVATE kestrow_shell_harness kestrow_app_core GTest::gtest_main)
target_compile_definitions(shell_program_tests PRIVATE
  KESTROW_PROGRAM="$<TARGET_FILE:kestrow>" KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>")
add_dependencies(shell_program_tests kestrow kestrow-automation)
set_target_properties(shell_program_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# One process for the whole suite: the WebDriver session is shared by the bridge tests.
add_test(NAME shell_program COMMAND shell_program_tests)
set_tests_properties(shell_program PROPERTIES TIMEOUT 300)

# The desktop program end to end: each test starts the test program afresh through the driver. The
# layout screenshot is kept in the build folder.
add_executable(shell_desktop_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/shell_desktop_e2e_test.cpp)
target_link_libraries(shell_desktop_e2e_tests PRIVATE kestrow_shell_harness SQLite::SQLite3 GTest::gtest_main)
target_compile_definitions(shell_desktop_e2e_tests PRIVATE
  KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>"
  KESTROW_TEST_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts"
  KESTROW_TEST_SUMMARY_DIR="${CMAKE_BINARY_DIR}/test-summaries")
add_dependencies(shell_desktop_e2e_tests kestrow-automation)
set_target_properties(shell_desktop_e2e_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME shell_desktop_e2e COMMAND shell_desktop_e2e_tests)
set_tests_properties(shell_desktop_e2e PROPERTIES TIMEOUT 300)

# The choice of CPU painting from the machine's GPU devices.
add_executable(shell_painting_tests ${CMAKE_CURRENT_LIST_DIR}/shell_painting_test.cpp)
target_link_libraries(shell_painting_tests PRIVATE kestrow_shell kestrow_warnings GTest::gtest_main)
set_target_properties(shell_painting_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME shell.painting COMMAND shell_painting_tests)

# The host's heap handed back after a large reply or page file.
add_executable(shell_heap_trim_tests ${CMAKE_CURRENT_LIST_DIR}/shell_heap_trim_test.cpp)
target_link_libraries(shell_heap_trim_tests PRIVATE kestrow_shell kestrow_warnings GTest::gtest_main)
set_target_properties(shell_heap_trim_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME shell.heap_trim COMMAND shell_heap_trim_tests)
