# Generated sources (registry table, embedded interface, embedded configuration) land in build/generated.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
include(${CMAKE_CURRENT_LIST_DIR}/registry.cmake)
