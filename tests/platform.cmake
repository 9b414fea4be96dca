# The lowest module: its shared helpers, and its place (nothing in platform/ reaches up into
# another module).
add_executable(platform_tests ${CMAKE_CURRENT_LIST_DIR}/platform_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform_file_replace_test.cpp)
target_link_libraries(platform_tests PRIVATE kestrow_platform kestrow_warnings GTest::gtest_main)
set_target_properties(platform_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(platform_tests TEST_PREFIX platform. DISCOVERY_TIMEOUT 30)
add_test(NAME platform.includes COMMAND ${KESTROW_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/platform_includes.test.mjs)
