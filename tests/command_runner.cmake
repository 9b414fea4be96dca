# The headless command runner (build/command-runner): interface tests drive the real dispatcher with it.
add_executable(command-runner ${CMAKE_CURRENT_LIST_DIR}/command_runner.cpp)
target_link_libraries(command-runner PRIVATE kestrow_app_core)
set_target_properties(command-runner PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

add_test(NAME command_runner_protocol
         COMMAND ${CMAKE_COMMAND} -E env bash ${CMAKE_CURRENT_LIST_DIR}/command_runner_test.sh $<TARGET_FILE:command-runner>)
