# TAVIK_SANITIZE=address,undefined or thread: applied to every target of the build.
if(TAVIK_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${TAVIK_SANITIZE}")
  set(_flags "-fsanitize=${TAVIK_SANITIZE}" -fno-omit-frame-pointer)
  if("undefined" IN_LIST _sanitizers)
    list(APPEND _flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_flags})
  add_link_options("-fsanitize=${TAVIK_SANITIZE}")
endif()

# Debug and sanitizer builds check that the backends' UI-thread-only entry points are called on
# the UI thread.
if(TAVIK_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(TAVIK_ASSERT_THREADS)
endif()

# Fuzz targets: libFuzzer from clang. Every fuzz target links this.
if(TAVIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAVIK_FUZZ=ON needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Undefined behaviour stops the run like a crash, so the fuzzer keeps the input that caused it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
function(tavik_fuzz_target name)
  if(TAVIK_FUZZ)
    add_executable(${name} ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
