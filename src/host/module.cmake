# The composition root: run and setup start the shell over the headless host, and the desktop
# program itself.
kestrow_module(kestrow_host host kestrow_shell kestrow_app_core kestrow_updater)
add_executable(kestrow ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(kestrow PRIVATE kestrow_host)
target_compile_definitions(kestrow PRIVATE KESTROW_APP_VERSION="${KESTROW_APP_VERSION}")
