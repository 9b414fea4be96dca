# libFuzzer targets, built only in the sanitizer build (KESTROW_FUZZ): each reads one kind of input
# from outside the program. tools/fuzz.sh runs them from their seed corpus in tests/fuzz/corpus.
if(NOT KESTROW_FUZZ)
  return()
endif()
foreach(target request_line operation_gate backup_file_name marker_reader window_state settings_reader)
  add_executable(fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_${target}.cpp)
  target_link_libraries(fuzz_${target} PRIVATE kestrow_app_core kestrow_warnings)
  target_compile_options(fuzz_${target} PRIVATE ${KESTROW_FUZZ_COVERAGE})
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
