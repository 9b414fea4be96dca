# The named-operation registry: operations/ -> build/generated/sql_commands/registry_table.cpp.
# The generator checks every invariant and fails the build when one breaks.
find_program(KESTROW_NODE node REQUIRED)
file(GLOB_RECURSE kestrow_operation_files CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/operations/*.sql ${CMAKE_SOURCE_DIR}/operations/*.txt)
set(KESTROW_REGISTRY_CPP ${CMAKE_BINARY_DIR}/generated/sql_commands/registry_table.cpp)
add_custom_command(
  OUTPUT ${KESTROW_REGISTRY_CPP}
  COMMAND ${KESTROW_NODE} ${CMAKE_SOURCE_DIR}/tools/generate-registry.mjs
          --root ${CMAKE_SOURCE_DIR} --cpp-out ${CMAKE_BINARY_DIR}/generated/sql_commands
  # The generator writes only changed files; touching keeps make from running it again and again.
  COMMAND ${CMAKE_COMMAND} -E touch ${KESTROW_REGISTRY_CPP}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/generate-registry.mjs ${kestrow_operation_files}
  COMMENT "Generating the operation registry"
  VERBATIM)
add_custom_target(kestrow_registry DEPENDS ${KESTROW_REGISTRY_CPP})
