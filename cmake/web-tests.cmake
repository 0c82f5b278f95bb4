# The web build's unit tests, run under node by ctest (the toolchain's
# emulator) from scripts/web-test.sh. Only what the web side changes and
# needs no display: the platform layer on Emscripten's file system, the
# collector and strings compiled by clang for wasm32, and the asynchronous
# ring stepped on the one thread. The page itself is tested in a browser
# (tests/web/).
#
# GoogleTest is built from Debian's sources (libgtest-dev ships them).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_custom_target(node_tests)

# hw_web_test(<folder>/<name> libraries...): tests/<folder>/<name>.cpp as
# <name>.js, one CTest test labelled "web", all its cases in one node run.
function(hw_web_test path)
  get_filename_component(name ${path} NAME)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${path}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main)
  # Node's own file system under /work-dir-free MEMFS: the tests make their
  # files in memory; death tests have no fork here.
  target_link_options(${name} PRIVATE -sEXIT_RUNTIME=1)
  add_dependencies(node_tests ${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS web TIMEOUT 300)
endfunction()
