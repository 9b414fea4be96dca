# The updater: feed, signatures and install need no window and build everywhere; the host puts its
# two commands on the shell.
find_package(LibArchive REQUIRED)
file(GLOB updater_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/updater/*.cpp)
add_library(kestrow_updater STATIC ${updater_sources})
target_include_directories(kestrow_updater PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(kestrow_updater PUBLIC kestrow_warnings nlohmann_json::nlohmann_json fmt::fmt Threads::Threads
  kestrow_platform CURL::libcurl PkgConfig::SODIUM LibArchive::LibArchive)
target_compile_options(kestrow_updater PRIVATE ${KESTROW_FUZZ_COVERAGE})
