# Compiles the configuration (config/) and the interface's files into the program.
# The interface is web/dist once it has been built, else the shell's fixture page in tests/.
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)

add_executable(kestrow_embed_files ${CMAKE_SOURCE_DIR}/tools/embed_files.cpp)
target_link_libraries(kestrow_embed_files PRIVATE kestrow_warnings PkgConfig::BROTLIENC PkgConfig::SODIUM)

set(_kestrow_gen ${CMAKE_BINARY_DIR}/generated)

add_custom_command(
  OUTPUT ${_kestrow_gen}/config_data.cpp
  COMMAND kestrow_embed_files config ${_kestrow_gen}/config_data.cpp
          ${CMAKE_SOURCE_DIR}/config/app.json ${CMAKE_SOURCE_DIR}/config/capabilities.json
  DEPENDS kestrow_embed_files ${CMAKE_SOURCE_DIR}/config/app.json ${CMAKE_SOURCE_DIR}/config/capabilities.json
  COMMENT "Embedding the configuration")
add_library(kestrow_config STATIC ${_kestrow_gen}/config_data.cpp)
target_include_directories(kestrow_config PUBLIC ${CMAKE_SOURCE_DIR}/src)

if(NOT KESTROW_DESKTOP)
  return()
endif()

# Runs on every build; the generator rewrites its output only when a file changed.
add_custom_target(kestrow_embed_web_files
  COMMAND kestrow_embed_files web ${_kestrow_gen}/embedded_files.cpp
          ${CMAKE_SOURCE_DIR}/web/dist ${CMAKE_SOURCE_DIR}/tests/fixtures/page
  BYPRODUCTS ${_kestrow_gen}/embedded_files.cpp
  COMMENT "Embedding the interface files")
add_library(kestrow_embedded STATIC ${_kestrow_gen}/embedded_files.cpp)
target_include_directories(kestrow_embedded PUBLIC ${CMAKE_SOURCE_DIR}/src)
add_dependencies(kestrow_embedded kestrow_embed_web_files)
