# The lowest module's place: nothing in platform/ reaches up into another module.
add_test(NAME platform.includes COMMAND ${KESTROW_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/platform_includes.test.mjs)
