# Tests of src/backup: pure rules, each command against real files, the fault and kill suites, the
# commands through the dispatcher, and the dialog service under Xvfb.
add_executable(backup_tests
  ${CMAKE_CURRENT_LIST_DIR}/backup_units_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_copies_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_inspection_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_restore_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_folder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_exports_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_commands_test.cpp)
target_link_libraries(backup_tests PRIVATE kestrow_app_core kestrow_backup kestrow_warnings GTest::gtest_main)
target_compile_definitions(backup_tests PRIVATE KESTROW_MIGRATIONS_DIR="${CMAKE_SOURCE_DIR}/operations/migrations")
gtest_discover_tests(backup_tests TEST_PREFIX "backup." DISCOVERY_TIMEOUT 30)

# The fault suite: every step of a restore, a resume and a start fresh failing in turn.
add_executable(backup_fault_tests ${CMAKE_CURRENT_LIST_DIR}/backup_fault_test.cpp)
target_link_libraries(backup_fault_tests PRIVATE kestrow_backup kestrow_sql_commands kestrow_warnings GTest::gtest_main)
gtest_discover_tests(backup_fault_tests TEST_PREFIX "backup." DISCOVERY_TIMEOUT 30)

# The kill suite: a restore killed at each step in a child process, then resumed.
add_executable(backup_kill_tests ${CMAKE_CURRENT_LIST_DIR}/backup_kill_test.cpp)
target_link_libraries(backup_kill_tests PRIVATE kestrow_backup kestrow_sql_commands kestrow_warnings GTest::gtest_main)
target_compile_definitions(backup_kill_tests PRIVATE KESTROW_TEST_SUMMARY_DIR="${CMAKE_BINARY_DIR}/test-summaries")
gtest_discover_tests(backup_kill_tests TEST_PREFIX "backup." DISCOVERY_TIMEOUT 30)

# The dialog service with real GTK dialogs under Xvfb.
if(NOT KESTROW_DESKTOP)
  return()
endif()
add_executable(backup_dialog_tests ${CMAKE_CURRENT_LIST_DIR}/backup_dialogs_test.cpp)
target_link_libraries(backup_dialog_tests PRIVATE kestrow_shell kestrow_warnings PkgConfig::GTK GTest::gtest)
add_test(NAME backup.dialogs COMMAND xvfb-run -a $<TARGET_FILE:backup_dialog_tests>)
set_tests_properties(backup.dialogs PROPERTIES ENVIRONMENT "GSETTINGS_BACKEND=memory" TIMEOUT 120)
