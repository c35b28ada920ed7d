# Helpers shared by every module folder.

set(EGRESS_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)
if(EGRESS_WERROR)
  list(APPEND EGRESS_WARNINGS -Werror)
endif()

if(EGRESS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# egress_library(NAME SOURCES... [DEPS libs...]): a static library of our own code,
# its folder's parent on the include path so that code includes "platform/engine/App.h".
function(egress_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
endfunction()

# egress_tests(NAME SOURCES... DEPS libs...): one GoogleTest executable, its cases
# registered with ctest one by one.
function(egress_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE EGRESS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# egress_bench(NAME SOURCES... DEPS libs...): a Google Benchmark executable, run by hand.
function(egress_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE EGRESS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# egress_fuzzer(NAME SOURCES... DEPS libs...): a libFuzzer target (configure with clang and
# -DEGRESS_FUZZ=ON). A smoke test runs it briefly over its seed corpus when one exists.
function(egress_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;CORPUS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(ARG_CORPUS)
    add_test(NAME ${name}.smoke COMMAND ${name} -runs=2000 -max_len=4096 ${ARG_CORPUS})
  endif()
endfunction()
