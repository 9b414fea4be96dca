# The updater: feed, signatures and install need no window and build everywhere; the two service
# commands sit on the shell and exist only in the desktop build.
find_package(LibArchive REQUIRED)
file(GLOB updater_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/updater/*.cpp)
list(FILTER updater_sources EXCLUDE REGEX "/commands\\.cpp$")
add_library(kestrow_updater STATIC ${updater_sources})
target_include_directories(kestrow_updater PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(kestrow_updater PUBLIC kestrow_warnings nlohmann_json::nlohmann_json fmt::fmt Threads::Threads
  kestrow_platform CURL::libcurl PkgConfig::SODIUM LibArchive::LibArchive)
target_compile_options(kestrow_updater PRIVATE ${KESTROW_FUZZ_COVERAGE})
if(KESTROW_DESKTOP)
  add_library(kestrow_updater_commands STATIC ${CMAKE_CURRENT_SOURCE_DIR}/updater/commands.cpp)
  target_link_libraries(kestrow_updater_commands PUBLIC kestrow_updater kestrow_shell)
endif()
