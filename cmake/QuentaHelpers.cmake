find_package(GTest REQUIRED)

# quenta_default(var value): gives an argument left out its default.
macro(quenta_default var value)
  if(NOT ${var})
    set(${var} "${value}")
  endif()
endmacro()

# quenta_use_test_pch(target): GoogleTest and GoogleMock come precompiled. Their headers cost
# more to parse than most test files; a program without wxWidgets' flags shares the header of
# quenta_gtest_pch, a program with them (other macros) that of quenta_gtest_wx_pch. Decided when
# the folder has been read, since its wxWidgets flags may come after the target.
function(quenta_use_test_pch target)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL quenta_apply_test_pch ${target})")
endfunction()
function(quenta_apply_test_pch target)
  get_directory_property(dir_defs COMPILE_DEFINITIONS)
  if(NOT "${dir_defs}" MATCHES "WX" AND TARGET quenta_gtest_pch)
    target_precompile_headers(${target} REUSE_FROM quenta_gtest_pch)
  elseif("${dir_defs}" MATCHES "WX" AND TARGET quenta_gtest_wx_pch)
    target_precompile_headers(${target} REUSE_FROM quenta_gtest_wx_pch)
  else()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endfunction()

# quenta_add_test(NAME name SOURCES ... [LIBS ...] [ENV VAR=value ...] [LABELS ...])
# Label "threads": a program whose tests start threads; it is also checked under ThreadSanitizer.
# One GoogleTest program registered as one ctest entry, run from the build's bin folder.
function(quenta_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  quenta_use_test_pch(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  quenta_default(T_TIMEOUT 300)
  # Two of ctest's slots: scripts/test.sh gives ctest two slots a core, so that window tests,
  # which mostly wait on the line and the toolkit, run two a core and these one.
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} PROCESSORS 2
    ENVIRONMENT "QUENTA_BIN_DIR=${QUENTA_BIN_DIR};QUENTA_SOURCE_DIR=${CMAKE_SOURCE_DIR};QUENTA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/fixtures;${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    # Programs that start threads are also run in the ThreadSanitizer tree (target thread_tests).
    if("threads" IN_LIST T_LABELS)
      set_property(GLOBAL APPEND PROPERTY QUENTA_THREAD_TESTS ${T_NAME})
    endif()
  endif()
endfunction()

# quenta_add_exported_library(NAME name SOURCES ... [LIBS ...] MAP version-script)
# A shared library whose only visible symbols are those its version script names; every
# symbol it uses must resolve when it is linked.
function(quenta_add_exported_library)
  cmake_parse_arguments(L "" "NAME;MAP" "SOURCES;LIBS" ${ARGN})
  add_library(${L_NAME} SHARED ${L_SOURCES})
  target_link_libraries(${L_NAME} PRIVATE ${L_LIBS})
  set_target_properties(${L_NAME} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${L_MAP})
  target_link_options(${L_NAME} PRIVATE -Wl,--version-script=${L_MAP} ${QUENTA_NO_UNDEFINED})
endfunction()

# quenta_add_window_objects(name INTO library LIBS ... SOURCES ...)
# Windows that a factory of <library> constructs or that register themselves: an object library
# whose objects go into <library>, which the program links whole. LIBS are what the windows
# build on; the users of <library> get them too. Nothing when <library> is not built.
function(quenta_add_window_objects name)
  cmake_parse_arguments(W "" "INTO" "LIBS;SOURCES" ${ARGN})
  if(NOT TARGET ${W_INTO})
    return()
  endif()
  add_library(${name} OBJECT ${W_SOURCES})
  target_link_libraries(${name} PUBLIC ${W_LIBS} ${wxWidgets_LIBRARIES})
  target_link_libraries(${W_INTO} PRIVATE ${name} PUBLIC ${W_LIBS})
endfunction()

# quenta_add_benchmark(NAME name SOURCES ... [LIBS ...]): a Google Benchmark program, not run by ctest.
function(quenta_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT QUENTA_BENCHMARKS)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# quenta_add_window_program(NAME name SOURCES ... [LIBS ...] [DEPENDS target ...] [OWN_MAIN])
# A GoogleTest program of window tests, built into the build's tests folder; OWN_MAIN when it
# brings its own main (one that starts the toolkit). DEPENDS: programs and modules it runs or loads.
function(quenta_add_window_program)
  cmake_parse_arguments(P "OWN_MAIN" "NAME" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${P_NAME} ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_LIBS} GTest::gtest)
  if(NOT P_OWN_MAIN)
    target_link_libraries(${P_NAME} PRIVATE GTest::gtest_main)
  endif()
  quenta_use_test_pch(${P_NAME})
  set_target_properties(${P_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(P_DEPENDS)
    add_dependencies(${P_NAME} ${P_DEPENDS})
  endif()
endfunction()

# quenta_add_program_window_tests(NAME name SOURCES ... [DEPENDS target ...])
# A window test program that runs the real program with libzeph32.so against boxsim through the
# shared harness (tests/support) and keeps its screenshots in the build's tests folder.
function(quenta_add_program_window_tests)
  cmake_parse_arguments(P "" "NAME" "SOURCES;DEPENDS" ${ARGN})
  quenta_add_window_program(NAME ${P_NAME} SOURCES ${P_SOURCES} LIBS quenta_test_support
    DEPENDS quenta zeph32 boxsim quenta_dbmodules ${P_DEPENDS})
  target_compile_definitions(${P_NAME} PRIVATE QUENTA_ARTIFACTS="${CMAKE_BINARY_DIR}/tests")
endfunction()

# quenta_add_window_test(NAME name PROGRAM target [SCREENS WxH ...] [ARGS ...] [ENV VAR=value ...]
#                        [TIMEOUT seconds] [SHARDS n] [LABELS ...] [FIXTURES_REQUIRED ...] [RUN_SERIAL])
# Runs a window test program on an X server of its own (QUENTA_XVFB_RUN), once per screen size
# (default 1280x1024), from the build's tests folder. "<screen>" in NAME and ENV stands for the
# size of the run. SHARDS splits a long program into n ctest entries ("<name>_shard<i>"), each
# running every n-th test (GoogleTest's sharding), so that they run side by side. Every run
# carries the label "ui" and the leak-check suppressions of the toolkit; the time-out defaults
# to 600 seconds.
set(QUENTA_WINDOW_LSAN_ENV "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/core_ui/lsan.supp:print_suppressions=0")
function(quenta_add_window_test)
  cmake_parse_arguments(W "RUN_SERIAL" "NAME;PROGRAM;TIMEOUT;SHARDS" "SCREENS;ARGS;ENV;LABELS;FIXTURES_REQUIRED" ${ARGN})
  quenta_default(W_SCREENS 1280x1024)
  quenta_default(W_TIMEOUT 600)
  quenta_default(W_SHARDS 1)
  set(labels ui ${W_LABELS})
  math(EXPR last_shard "${W_SHARDS} - 1")
  foreach(screen ${W_SCREENS})
    string(REPLACE "<screen>" "${screen}" run_name "${W_NAME}")
    string(REPLACE "<screen>" "${screen}" test_env "${W_ENV}")
    list(APPEND test_env "${QUENTA_WINDOW_LSAN_ENV}")
    foreach(shard RANGE ${last_shard})
      set(test_name ${run_name})
      set(shard_env ${test_env})
      if(W_SHARDS GREATER 1)
        string(APPEND test_name "_shard${shard}")
        list(APPEND shard_env GTEST_TOTAL_SHARDS=${W_SHARDS} GTEST_SHARD_INDEX=${shard})
      endif()
      add_test(NAME ${test_name}
        COMMAND ${QUENTA_XVFB_RUN} -a -s "-screen 0 ${screen}x24" $<TARGET_FILE:${W_PROGRAM}> ${W_ARGS}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      set_tests_properties(${test_name} PROPERTIES TIMEOUT ${W_TIMEOUT}
        LABELS "${labels}" ENVIRONMENT "${shard_env}")
      if(W_FIXTURES_REQUIRED)
        set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED "${W_FIXTURES_REQUIRED}")
      endif()
      if(W_RUN_SERIAL)
        set_tests_properties(${test_name} PROPERTIES RUN_SERIAL TRUE)
      endif()
    endforeach()
  endforeach()
endfunction()
