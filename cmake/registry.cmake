# The named-operation registry: operations/ -> build/generated/sql_commands/registry_table.cpp.
# The generator checks every invariant and fails the build when one breaks.
file(GLOB_RECURSE kestrow_operation_files CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/operations/*.sql ${CMAKE_SOURCE_DIR}/operations/*.txt)
set(KESTROW_REGISTRY_CPP ${CMAKE_BINARY_DIR}/generated/sql_commands/registry_table.cpp)
kestrow_node_generator(kestrow_registry
  SCRIPT generate-registry.mjs
  OUTPUT ${KESTROW_REGISTRY_CPP}
  ARGS --cpp-out ${CMAKE_BINARY_DIR}/generated/sql_commands
  DEPENDS ${kestrow_operation_files}
  COMMENT "Generating the operation registry")
