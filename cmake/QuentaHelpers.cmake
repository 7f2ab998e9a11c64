# quenta_add_test(NAME name SOURCES ... [LIBS ...] [ENV VAR=value ...] [LABELS ...])
# Label "threads": a program whose tests start threads; it is also checked under ThreadSanitizer.
# One GoogleTest program registered as one ctest entry, run from the build's bin folder.
find_package(GTest REQUIRED)

function(quenta_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QUENTA_BIN_DIR=${QUENTA_BIN_DIR};QUENTA_SOURCE_DIR=${CMAKE_SOURCE_DIR};QUENTA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/fixtures;${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    # Programs that start threads are also run in the ThreadSanitizer tree (target thread_tests).
    if("threads" IN_LIST T_LABELS)
      set_property(GLOBAL APPEND PROPERTY QUENTA_THREAD_TESTS ${T_NAME})
    endif()
  endif()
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
