# The headless part of the host: dispatcher, command table and the bodies' bindings.
# run, setup and the window live with the shell in the kestrow executable.
kestrow_module(kestrow_app_core app kestrow_platform kestrow_database)
target_link_libraries(kestrow_app_core PUBLIC kestrow_diagnostics kestrow_mcp_status)
target_link_libraries(kestrow_app_core PUBLIC kestrow_config)

# run and setup (GTK) and the desktop program itself.
file(GLOB kestrow_host_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app/host/*.cpp)
add_library(kestrow_host STATIC ${kestrow_host_sources})
target_link_libraries(kestrow_host PUBLIC kestrow_shell kestrow_app_core)
add_executable(kestrow ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(kestrow PRIVATE kestrow_host)
