# Helpers shared by every module folder.

set(EGRESS_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND EGRESS_WARNINGS -Wshadow=local)
endif()
# The fuzzing build uses another compiler; its extra warnings are not the gate.
if(EGRESS_WERROR AND NOT EGRESS_FUZZ)
  list(APPEND EGRESS_WARNINGS -Werror)
endif()

if(EGRESS_FUZZ)
  # Coverage for the fuzzers in every library they reach.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(EGRESS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Our own libraries are shared libraries: components register themselves with the scene
# loader from static initialisers in their own files, which a static link would drop when
# nothing else names them. Every library we link is loaded, named or not, and calls inside
# a library bind locally.
add_link_options(-Wl,--no-as-needed)
function(egress_wrap_deps out)
  set(${out} ${ARGN} PARENT_SCOPE)
endfunction()

# egress_library(NAME SOURCES... [DEPS libs...]): a library of our own code,
# its folder's parent on the include path so that code includes "platform/engine/App.h".
function(egress_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  # Tools that must know every component type (the scene validator) link them all.
  set_property(GLOBAL APPEND PROPERTY EGRESS_ALL_LIBRARIES ${name})
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  egress_wrap_deps(public_deps ${ARG_PUBLIC_DEPS})
  egress_wrap_deps(private_deps ${ARG_DEPS})
  target_link_libraries(${name} PUBLIC ${public_deps} PRIVATE ${private_deps})
endfunction()

# egress_executable(NAME SOURCES... DEPS libs...): a program of ours.
function(egress_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  egress_wrap_deps(deps ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE ${deps})
endfunction()

# egress_tests(NAME SOURCES... DEPS libs...): one GoogleTest executable, its cases
# registered with ctest one by one.
function(egress_tests name)
  # The fuzzing build makes the fuzzers and what they link; the tests run in the other
  # trees (clang 14 cannot build some of them with the fuzzer's coverage).
  if(EGRESS_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  egress_wrap_deps(deps ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE ${deps} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE EGRESS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# egress_bench(NAME SOURCES... DEPS libs...): a Google Benchmark executable, run by hand.
function(egress_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  egress_wrap_deps(deps ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE ${deps} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE EGRESS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# egress_fuzzer(NAME SOURCES... DEPS libs...): a libFuzzer target (configure with clang and
# -DEGRESS_FUZZ=ON). A smoke test runs it briefly over its seed corpus when one exists.
function(egress_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;CORPUS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  egress_wrap_deps(deps ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE ${deps})
  if(ARG_CORPUS)
    # New inputs go to a folder in the build tree; the seed corpus is only read.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-found)
    add_test(NAME ${name}.smoke
      COMMAND sh -c "mkdir -p '${work}' && exec \"$0\" \"$@\"" $<TARGET_FILE:${name}>
              -runs=20000 -max_len=4096 ${work} ${ARG_CORPUS})
  endif()
endfunction()

# The game's own folders (core/, net/, world/, ...) make one library, egress_game: their
# components call each other across folders, and the server, the bots, the tools and the
# tests all run this one simulation. Each folder adds its sources here.
function(egress_game_sources)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY EGRESS_GAME_SOURCES ${path})
  endforeach()
endfunction()
