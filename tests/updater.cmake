# The updater against a loopback HTTPS feed: a test CA made by openssl, packages signed by minisign.
find_package(OpenSSL REQUIRED)
find_package(LibArchive REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(kestrow_updater_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/updater_support.cpp)
target_include_directories(kestrow_updater_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kestrow_updater_test_support PUBLIC kestrow_warnings PkgConfig::HTTPLIB OpenSSL::SSL
  OpenSSL::Crypto PkgConfig::SODIUM LibArchive::LibArchive nlohmann_json::nlohmann_json)

add_executable(updater_tests ${CMAKE_CURRENT_LIST_DIR}/updater_test.cpp)
target_compile_definitions(updater_tests PRIVATE
  KESTROW_UPDATE_ERROR_CASES="${CMAKE_CURRENT_LIST_DIR}/fixtures/update_error_cases.json")
target_link_libraries(updater_tests PRIVATE kestrow_updater kestrow_updater_test_support GTest::gtest_main)
gtest_discover_tests(updater_tests TEST_PREFIX updater. DISCOVERY_TIMEOUT 30)

# The two commands and the restart in the real program under Xvfb.
if(NOT KESTROW_DESKTOP)
  return()
endif()
add_executable(updater_desktop_tests ${CMAKE_CURRENT_LIST_DIR}/updater_desktop_test.cpp)
target_link_libraries(updater_desktop_tests PRIVATE kestrow_shell_harness kestrow_warnings GTest::gtest_main)
target_compile_definitions(updater_desktop_tests PRIVATE KESTROW_TEST_PROGRAM="$<TARGET_FILE:kestrow-automation>")
add_dependencies(updater_desktop_tests kestrow-automation)
add_test(NAME updater.desktop COMMAND updater_desktop_tests)
set_tests_properties(updater.desktop PROPERTIES TIMEOUT 120)
