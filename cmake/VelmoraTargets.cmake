# Helpers shared by every folder's CMakeLists.txt.

# Aggregate targets that the test script builds for the thread-sanitizer and fuzz runs:
# a folder adds its own executables to them with add_dependencies().
add_custom_target(tsan_suite)
add_custom_target(fuzz_suite)

# velmora_test(NAME SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [XVFB])
# One GoogleTest executable, registered with ctest as one test. LABELS lets the test script pick
# a subsystem (ctest -L connection). XVFB marks a test that needs a display.
function(velmora_test name)
  cmake_parse_arguments(T "XVFB" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(labels ${T_LABELS})
  if(T_XVFB)
    list(APPEND labels display)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}")
endfunction()

# velmora_fuzz(NAME SOURCES ... LIBS ... CORPUS dir [OPTIONS -flag=value ...])
# One libFuzzer target; the test script runs it for a bounded time on its seed corpus, with OPTIONS
# added to libFuzzer's command line.
function(velmora_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;OPTIONS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS} -fsanitize=fuzzer)
  add_dependencies(fuzz_suite ${name})
  # A run writes what it finds into a scratch corpus, never into the seed folder of the tree.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${VELMORA_FUZZ_SECONDS} -rss_limit_mb=2048 ${F_OPTIONS}
            ${CMAKE_BINARY_DIR}/fuzz-corpus/${name} ${F_CORPUS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()
