# The probe stubs alone and the AI-access status check against each of them.
add_executable(probe_stub_tests ${CMAKE_CURRENT_LIST_DIR}/probe_stub_test.cpp)
target_include_directories(probe_stub_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(probe_stub_tests PRIVATE KESTROW_PROBE_STUB_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(probe_stub_tests PRIVATE kestrow_mcp_status kestrow_warnings GTest::gtest_main)
add_dependencies(probe_stub_tests probe-stub-hang probe-stub-env probe-stub-answer)
gtest_discover_tests(probe_stub_tests TEST_PREFIX probe_stub. DISCOVERY_TIMEOUT 30)
