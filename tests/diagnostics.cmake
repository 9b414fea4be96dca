# Diagnostics: the data files and their commands, the sanitiser, and both senders against a local server.
find_package(OpenSSL REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_executable(diagnostics_tests
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_sanitiser_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_senders_test.cpp
  # The bodies are compiled in directly, so these tests do not wait on the rest of the host.
  ${CMAKE_SOURCE_DIR}/src/app/bodies_diagnostics.cpp
  ${CMAKE_SOURCE_DIR}/src/app/command_call.cpp)
target_include_directories(diagnostics_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(diagnostics_tests PRIVATE KESTROW_REPORT_FILTER_CASES="${CMAKE_CURRENT_LIST_DIR}/report_filter_cases.json")
target_link_libraries(diagnostics_tests PRIVATE kestrow_diagnostics kestrow_warnings PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto GTest::gtest_main)
gtest_discover_tests(diagnostics_tests TEST_PREFIX diagnostics. DISCOVERY_TIMEOUT 30)

# The same commands through the real dispatcher and the window-close hook.
add_executable(diagnostics_dispatch_tests ${CMAKE_CURRENT_LIST_DIR}/diagnostics_dispatch_test.cpp)
target_include_directories(diagnostics_dispatch_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(diagnostics_dispatch_tests PRIVATE kestrow_app_core kestrow_warnings GTest::gtest_main)
# A folder of its own: the start command looks beside the running program.
set_target_properties(diagnostics_dispatch_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-programs/diagnostics)
gtest_discover_tests(diagnostics_dispatch_tests TEST_PREFIX diagnostics.dispatch. DISCOVERY_TIMEOUT 30)
