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

# Our own libraries are shared libraries by default; -DBUILD_SHARED_LIBS=OFF makes them
# static archives (the phone builds link statically). Components register themselves with
# the scene loader and the UI from static initialisers in their own files, which nothing
# else names: a static link would drop such an object file, and its registration with it.
# So in a static build every link to one of our libraries takes the whole archive, and in
# a shared build every library we link is loaded, named or not. Calls inside a shared
# library bind locally.
option(BUILD_SHARED_LIBS "Build our own libraries as shared libraries" ON)
if(BUILD_SHARED_LIBS)
  add_link_options(-Wl,--no-as-needed)
endif()

# egress_wrap_deps(OUT libs...): the link items for libs. Every edge to one of our
# libraries goes through here, so that all of them use the same link feature (CMake
# refuses a library linked whole on one edge and plainly on another).
function(egress_wrap_deps out)
  set(items)
  foreach(dep IN LISTS ARGN)
    if(NOT BUILD_SHARED_LIBS AND dep MATCHES "^egress_")
      list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    else()
      list(APPEND items ${dep})
    endif()
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# egress_link_program(TARGET libs...): links a program (not a library) to libs. A static
# link line names each whole archive once: CMake keeps a program's own list first and
# repeats after it any library a later one needs, which for a whole archive means every
# symbol twice. So a static program lists all of our libraries it reaches, each before
# the ones it needs, once every library is known (at the end of the top folder).
function(egress_link_program target)
  if(BUILD_SHARED_LIBS)
    egress_wrap_deps(items ${ARGN})
    target_link_libraries(${target} PRIVATE ${items})
  else()
    # Imported targets are known in their folder only: those link now.
    set(ours)
    set(others)
    foreach(dep IN LISTS ARGN)
      if(dep MATCHES "^egress_")
        list(APPEND ours ${dep})
      else()
        list(APPEND others ${dep})
      endif()
    endforeach()
    target_link_libraries(${target} PRIVATE ${others})
    set_property(GLOBAL PROPERTY EGRESS_PROGRAM_DEPS_${target} ${ours})
    get_property(programs GLOBAL PROPERTY EGRESS_STATIC_PROGRAMS)
    if(NOT programs)
      cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _egress_link_static_programs)
    endif()
    set_property(GLOBAL APPEND PROPERTY EGRESS_STATIC_PROGRAMS ${target})
  endif()
endfunction()

function(_egress_link_static_programs)
  get_property(programs GLOBAL PROPERTY EGRESS_STATIC_PROGRAMS)
  foreach(target IN LISTS programs)
    get_property(deps GLOBAL PROPERTY EGRESS_PROGRAM_DEPS_${target})
    _egress_link_static_program(${target} ${deps})
  endforeach()
endfunction()

function(_egress_link_static_program target)
  set_property(GLOBAL PROPERTY _EGRESS_SEEN)
  set_property(GLOBAL PROPERTY _EGRESS_ORDER)
  foreach(lib IN LISTS ARGN)
    _egress_visit_library(${lib})
  endforeach()
  # Depth first, a library after everything it needs: reversed, before it.
  get_property(order GLOBAL PROPERTY _EGRESS_ORDER)
  list(REVERSE order)
  egress_wrap_deps(items ${order})
  target_link_libraries(${target} PRIVATE ${items})
endfunction()

function(_egress_visit_library lib)
  get_property(seen GLOBAL PROPERTY _EGRESS_SEEN)
  if(lib IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _EGRESS_SEEN ${lib})
  get_property(deps GLOBAL PROPERTY EGRESS_DEPS_${lib})
  foreach(dep IN LISTS deps)
    _egress_visit_library(${dep})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY _EGRESS_ORDER ${lib})
endfunction()

# egress_library(NAME SOURCES... [DEPS libs...]): a library of our own code,
# its folder's parent on the include path so that code includes "platform/engine/App.h".
function(egress_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  # Tools that must know every component type (the scene validator) link them all.
  set_property(GLOBAL APPEND PROPERTY EGRESS_ALL_LIBRARIES ${name})
  if(BUILD_SHARED_LIBS)
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  egress_wrap_deps(public_deps ${ARG_PUBLIC_DEPS})
  egress_wrap_deps(private_deps ${ARG_DEPS})
  # What a static program linking this library must link too.
  foreach(dep IN LISTS ARG_PUBLIC_DEPS ARG_DEPS)
    if(dep MATCHES "^egress_")
      set_property(GLOBAL APPEND PROPERTY EGRESS_DEPS_${name} ${dep})
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${public_deps} PRIVATE ${private_deps})
endfunction()

# egress_executable(NAME SOURCES... DEPS libs...): a program of ours.
function(egress_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  egress_link_program(${name} ${ARG_DEPS})
endfunction()

# egress_tests(NAME [REALTIME] SOURCES... DEPS libs...): one GoogleTest executable, its cases
# registered with ctest one by one. REALTIME cases (server processes on real sockets and
# clocks) run alone: starved of the processor by the rest of a parallel run, their peers'
# time-outs fire and they fail for the machine's sake, not the code's.
function(egress_tests name)
  # The fuzzing build makes the fuzzers and what they link; the tests run in the other
  # trees (clang 14 cannot build some of them with the fuzzer's coverage).
  if(EGRESS_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "REALTIME" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  egress_link_program(${name} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE EGRESS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  set(serial FALSE)
  if(ARG_REALTIME)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 RUN_SERIAL ${serial})
endfunction()

# egress_bench(NAME SOURCES... DEPS libs...): a Google Benchmark executable, run by hand.
function(egress_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
  egress_link_program(${name} ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE EGRESS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# egress_fuzzer(NAME SOURCES... DEPS libs... [CORPUS folders and fuzzer flags...]): in the
# fuzzing build (clang, -DEGRESS_FUZZ=ON) a libFuzzer target, which a smoke test runs briefly
# over its seed corpus. In the other trees a program that runs each seed once
# (fuzz/ReplayMain.cpp), as the test NAME.seeds: every fuzzer keeps building against today's
# interfaces, and its seeds pass under the sanitizers in the sanitizer tree.
function(egress_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;CORPUS" ${ARGN})
  if(NOT EGRESS_FUZZ)
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    target_compile_options(${name} PRIVATE ${EGRESS_WARNINGS})
    egress_link_program(${name} ${ARG_DEPS})
    if(ARG_CORPUS)
      add_test(NAME ${name}.seeds COMMAND ${name} ${ARG_CORPUS})
    endif()
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY EGRESS_FUZZERS ${name})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  egress_link_program(${name} ${ARG_DEPS})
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
