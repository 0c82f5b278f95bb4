# The Windows build's tests, run under Wine by scripts/windows-test.sh on
# the Xvfb display of scripts/test.sh. Only what the Windows side can change
# is built here: the platform layer and the tests of the code above it that
# runs on the system's files, clock, threads, OpenGL and windows. Every test
# source is the one the Linux build runs; cmake/windows-test-compat.h gives
# them the few POSIX names the Windows C runtime spells differently.
#
# GoogleTest is built from Debian's sources (libgtest-dev ships them).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
pkg_check_modules(FIXTURES_STB REQUIRED IMPORTED_TARGET stb)

set(HW_TEST_COMPAT ${PROJECT_SOURCE_DIR}/cmake/windows-test-compat.h)
set(fixtures ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)

# The shared fixtures the selection needs (as tests/fixtures/CMakeLists.txt
# makes them for Linux).
add_library(hw_rendertest STATIC ${fixtures}/render_window.cpp)
target_link_libraries(hw_rendertest PUBLIC hw_host GTest::gtest PkgConfig::FIXTURES_STB)
add_library(hw_testhost STATIC ${fixtures}/test_host.cpp)
target_link_libraries(hw_testhost PUBLIC hw_host)
add_library(hw_harness STATIC ${fixtures}/harness.cpp)
target_link_libraries(hw_harness PUBLIC hw_gamekit hw_testhost GTest::gtest PkgConfig::FIXTURES_STB)
foreach(fixture hw_rendertest hw_testhost hw_harness)
  target_compile_options(${fixture} PRIVATE -include ${HW_TEST_COMPAT})
endforeach()

# Everything the tests run under Wine; scripts/windows-test.sh builds it.
add_custom_target(wine_tests)
add_dependencies(wine_tests huddlewick)

# hw_windows_test(<folder>/<name> libraries...): tests/<folder>/<name>.cpp
# as <name>.exe, one CTest test labelled "windows" ("serial" in its
# test-label line runs it alone). Each executable runs once, all its cases
# in one Wine process: starting Wine costs a second or more, too much to
# pay for every case.
function(hw_windows_test path)
  get_filename_component(name ${path} NAME)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${path}.cpp)
  file(STRINGS ${source} marker REGEX "^// test-label: " LIMIT_COUNT 1)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -include ${HW_TEST_COMPAT})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main)
  add_dependencies(${name} hw_data)
  add_dependencies(wine_tests ${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS windows TIMEOUT 300)
  if(marker MATCHES "serial")
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# test                          | libraries
# ------------------------------+--------------------------------------------
hw_windows_test(platform/platform_test   hw_platform)
hw_windows_test(platform/win32_test      hw_platform)
hw_windows_test(platform/net_test        hw_platform)
hw_windows_test(runtime/array_test       hw_runtime)
hw_windows_test(runtime/gc_test          hw_runtime)
hw_windows_test(runtime/string_test      hw_runtime)
hw_windows_test(support/databuffer_test  hw_support)
hw_windows_test(support/url_test         hw_support)
hw_windows_test(framework/input_test     hw_framework hw_testhost hw_rendertest)
hw_windows_test(gamekit/profile_test     hw_harness hw_game)
hw_windows_test(gamekit/harness_window_test hw_harness hw_game)
