# One source, three programs that stand in for the AI tool server in tests of the AI-access check.
# They sit in the build folder's root beside kestrow and are never installed with the product.
foreach(stub probe-stub-hang probe-stub-env probe-stub-answer)
  add_executable(${stub} ${CMAKE_CURRENT_SOURCE_DIR}/bin/probe_stub/probe_stub.cpp)
  target_compile_definitions(${stub} PRIVATE KESTROW_PROBE_STUB_NAME="${stub}")
  target_include_directories(${stub} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${stub} PRIVATE kestrow_warnings nlohmann_json::nlohmann_json)
  set_target_properties(${stub} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()
