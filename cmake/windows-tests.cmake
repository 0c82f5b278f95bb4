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
# makes them for Linux), with the Windows sides of the child processes and
# of the peers' sockets.
add_library(hw_testsupport STATIC ${fixtures}/child_process_win32.cpp)
target_link_libraries(hw_testsupport PUBLIC hw_runtime GTest::gtest)
add_library(hw_testsocket STATIC ${fixtures}/test_socket_win32.cpp)
target_link_libraries(hw_testsocket PUBLIC ws2_32)
add_library(hw_rendertest STATIC ${fixtures}/render_window.cpp)
target_link_libraries(hw_rendertest PUBLIC hw_host GTest::gtest PkgConfig::FIXTURES_STB)
add_library(hw_testhost STATIC ${fixtures}/test_host.cpp)
target_link_libraries(hw_testhost PUBLIC hw_host)
add_library(hw_harness STATIC ${fixtures}/harness.cpp)
target_link_libraries(hw_harness PUBLIC hw_gamekit hw_testhost GTest::gtest PkgConfig::FIXTURES_STB)
add_library(hw_scorepeer STATIC ${fixtures}/score_peer.cpp)
target_link_libraries(hw_scorepeer PUBLIC hw_testsocket Threads::Threads)
add_library(hw_loopbackpeer STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/loopback_peer.cpp)
target_link_libraries(hw_loopbackpeer PUBLIC hw_testsocket Threads::Threads GTest::gtest)
foreach(fixture hw_testsupport hw_testsocket hw_rendertest hw_testhost hw_harness hw_scorepeer hw_loopbackpeer)
  target_include_directories(${fixture} PUBLIC ${PROJECT_SOURCE_DIR})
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
  target_link_libraries(${name} PRIVATE ${ARGN} hw_testsupport GTest::gtest_main)
  add_dependencies(${name} hw_data)
  add_dependencies(wine_tests ${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS windows TIMEOUT 300)
  if(marker MATCHES "serial")
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# test                            | libraries
# --------------------------------+------------------------------------------
hw_windows_test(platform/platform_test      hw_platform)
hw_windows_test(platform/win32_test         hw_platform)
hw_windows_test(platform/net_test           hw_platform)
hw_windows_test(runtime/array_test          hw_runtime)
hw_windows_test(runtime/gc_test             hw_runtime)
hw_windows_test(runtime/string_test         hw_runtime)
hw_windows_test(support/databuffer_test     hw_support)
hw_windows_test(support/url_test            hw_support)
hw_windows_test(support/socket_test         hw_support hw_loopbackpeer)
hw_windows_test(support/httprequest_test    hw_support hw_loopbackpeer)
hw_windows_test(devices/gxtkgraphics_test   hw_devices hw_rendertest)
hw_windows_test(framework/input_test        hw_framework hw_testhost hw_rendertest)
hw_windows_test(gamekit/profile_test        hw_harness hw_game)
hw_windows_test(gamekit/harness_test        hw_harness hw_game)
hw_windows_test(gamekit/harness_window_test hw_harness hw_game)
hw_windows_test(gamekit/flow_test           hw_harness hw_game)
hw_windows_test(gamekit/nameentry_test      hw_harness hw_game)
hw_windows_test(game/rules_test             hw_harness hw_game hw_scorepeer)

# The end-to-end session (a menu, an Easy game until the hug, the save file,
# F4 with status 0) plays this build's huddlewick.exe under Wine, driven by
# the native build's test: its xdotool keys, screenshots and score service
# are Linux programs, which a Windows test program could start under Wine
# but not wait for. scripts/windows-test.sh builds the native side first.
set(HW_NATIVE_BIN_DIR ${PROJECT_SOURCE_DIR}/build/bin CACHE PATH
    "The native build's programs (the end-to-end test and the score service)")
add_test(NAME huddlewick_e2e COMMAND ${HW_NATIVE_BIN_DIR}/huddlewick_e2e_test
         --gtest_filter=EndToEnd.*)
set_tests_properties(huddlewick_e2e PROPERTIES LABELS windows RUN_SERIAL TRUE TIMEOUT 300
  ENVIRONMENT "HUDDLEWICK_E2E_GAME=${CMAKE_BINARY_DIR}/bin/huddlewick.exe;HUDDLEWICK_E2E_RUNNER=wine")

# The audio device's scenarios run in this build's gxtkaudio_test.exe under
# Wine (OpenAL Soft's Windows build on its null and wave backends), started
# and checked by the native build's test, which makes their sound files with
# sox and oggenc. Three cases are left out: they check OpenAL Soft 1.19
# (Debian's) where this build has 1.23, which keeps at least 16 sources
# whatever the configuration asks (the borrowing case asks for 4), and whose
# mixer starts and ends a tone a few milliseconds apart from 1.19's.
add_executable(gxtkaudio_test ${CMAKE_CURRENT_SOURCE_DIR}/devices/gxtkaudio_test.cpp)
target_compile_options(gxtkaudio_test PRIVATE -include ${HW_TEST_COMPAT})
target_link_libraries(gxtkaudio_test PRIVATE hw_devices hw_rendertest hw_testsupport GTest::gtest)
add_dependencies(wine_tests gxtkaudio_test)
add_test(NAME gxtkaudio_device COMMAND ${HW_NATIVE_BIN_DIR}/gxtkaudio_test
         --gtest_filter=Device.*:-Device.BorrowsSourcesFromStoppedChannels:Device.ASampleIsReallyHeard:Device.AStoppedChannelGoesQuiet)
set_tests_properties(gxtkaudio_device PROPERTIES LABELS windows TIMEOUT 300
  ENVIRONMENT "HUDDLEWICK_AUDIO_CHILD=${CMAKE_BINARY_DIR}/bin/gxtkaudio_test.exe;HUDDLEWICK_AUDIO_RUNNER=wine")
