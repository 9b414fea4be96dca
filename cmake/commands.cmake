# The command catalogue: config/commands.json -> build/generated/app/command_rows.inc, the rows of
# the host's command table. The interface's typed map comes from the same file (web: npm run generate).
set(KESTROW_COMMAND_ROWS ${CMAKE_BINARY_DIR}/generated/app/command_rows.inc)
kestrow_node_generator(kestrow_command_rows
  SCRIPT generate-commands.mjs
  OUTPUT ${KESTROW_COMMAND_ROWS}
  ARGS --cpp-out ${CMAKE_BINARY_DIR}/generated/app
  DEPENDS ${CMAKE_SOURCE_DIR}/config/commands.json ${CMAKE_SOURCE_DIR}/config/capabilities.json
  COMMENT "Generating the command table's rows")
