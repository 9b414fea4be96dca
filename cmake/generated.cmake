# Generated sources (registry table, command rows, embedded interface, embedded configuration) land in build/generated.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)

find_program(KESTROW_NODE node REQUIRED)
# A generator of tools/, run by node. It writes only changed files, so the output is touched to keep
# make from running it again and again; any refusal of its input fails the build.
function(kestrow_node_generator target)
  cmake_parse_arguments(G "" "SCRIPT;OUTPUT;COMMENT" "ARGS;DEPENDS" ${ARGN})
  add_custom_command(
    OUTPUT ${G_OUTPUT}
    COMMAND ${KESTROW_NODE} ${CMAKE_SOURCE_DIR}/tools/${G_SCRIPT} --root ${CMAKE_SOURCE_DIR} ${G_ARGS}
    COMMAND ${CMAKE_COMMAND} -E touch ${G_OUTPUT}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/${G_SCRIPT} ${CMAKE_SOURCE_DIR}/tools/generator-files.mjs ${G_DEPENDS}
    COMMENT "${G_COMMENT}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${G_OUTPUT})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/registry.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/commands.cmake)
