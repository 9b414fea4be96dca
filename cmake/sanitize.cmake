# The second build folder: the native tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the fuzz targets, which libFuzzer (clang only) drives.
if(KESTROW_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KESTROW_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++-16)")
endif()

# Build type "Sanitize": line tables for readable reports, and no optimisation, which would make the
# build half as slow again for suites that mostly wait on files.
set(CMAKE_C_FLAGS_SANITIZE "-g1")
set(CMAKE_CXX_FLAGS_SANITIZE "-g1")

if(KESTROW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# Coverage for the fuzzer goes into the modules (kestrow_module) and the fuzz targets only.
set(KESTROW_FUZZ_COVERAGE "")
if(KESTROW_FUZZ)
  set(KESTROW_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  # libstdc++ 12 offers std::expected only to a compiler that announces C++20 concepts in full;
  # clang 16 implements what <expected> needs (constrained special members) without announcing it.
  add_compile_options(-D__cpp_concepts=202002L -Wno-macro-redefined)
endif()
