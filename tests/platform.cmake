# The lowest module: its shared text rules, and its place (nothing in platform/ reaches up into
# another module).
add_executable(platform_tests ${CMAKE_CURRENT_LIST_DIR}/platform_text_test.cpp)
target_link_libraries(platform_tests PRIVATE kestrow_platform kestrow_warnings GTest::gtest_main)
gtest_discover_tests(platform_tests TEST_PREFIX platform. DISCOVERY_TIMEOUT 30)
add_test(NAME platform.includes COMMAND ${KESTROW_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/platform_includes.test.mjs)
