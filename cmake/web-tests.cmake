# The web build's unit tests, run under node by ctest (the toolchain's
# emulator) from scripts/web-test.sh. Only what the web side changes and
# needs no display: the platform layer's names and the host's files (the
# atomic save among them) on Emscripten's file system, and strings,
# compiled by clang for wasm32. The tests with death tests (GoogleTest has
# none without fork) stay native: the ring stepped without a worker and
# the loop that may not wait are tested there, with the switch the web
# build sets by default. The page itself is tested in a browser
# (tests/web/).
#
# GoogleTest is built from Debian's sources (libgtest-dev ships them).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(fixtures ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
add_library(hw_testsupport STATIC ${fixtures}/child_process_posix.cpp)
target_link_libraries(hw_testsupport PUBLIC hw_runtime GTest::gtest)
add_library(hw_testhost STATIC ${fixtures}/test_host.cpp)
target_link_libraries(hw_testhost PUBLIC hw_host)
add_custom_target(node_tests)

# hw_web_test(<folder>/<name> libraries...): tests/<folder>/<name>.cpp as
# <name>.js, one CTest test labelled "web", all its cases in one node run.
# `filter` is the cases that run (GoogleTest's filter): the others need
# what a page has not (a second thread, child processes, a display).
function(hw_web_test path filter)
  get_filename_component(name ${path} NAME)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${path}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} hw_testsupport GTest::gtest_main)
  # The tests' files are in Emscripten's in-memory file system, as the
  # page's are; the exit status is the tests' result.
  target_link_options(${name} PRIVATE -sEXIT_RUNTIME=1)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/platform/web_pre.js)
  add_dependencies(node_tests ${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES LABELS web TIMEOUT 300)
endfunction()

# test                     | cases                  | libraries
# -------------------------+------------------------+-----------------------
hw_web_test(platform/platform_test "*"                hw_platform)
hw_web_test(runtime/string_test    "*"                hw_runtime)
# The host's files on MEMFS; left out: the cases that need hard links,
# fork, resource limits or /proc (none of them in a page).
hw_web_test(host/game_test
  "Files.StateIsStored*:Files.Load*:Files.AudioReader*:Files.NonAscii*:DataPath.*"
  hw_testhost)
