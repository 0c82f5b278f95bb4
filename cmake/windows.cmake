# The Windows build's dependencies, included by the top-level CMakeLists.txt
# when the target system is Windows (preset "windows").
#
# GLFW, OpenAL Soft and the stb decoders are built from the sources in
# third_party/ (and Debian's stb headers) while the build folder is
# configured, and installed into <build>/deps: the folders' own
# pkg_check_modules() calls then find them exactly as they find Debian's
# packages on Linux. Each is built once; a stamp holding the source's
# checksum and options keeps it until either changes.
#
#   GLFW         static library
#   OpenAL Soft  OpenAL32.dll beside the program (LGPL: kept replaceable)
#   stb          static library (image and Ogg Vorbis decoders)
#
# The C++ runtime and winpthread are linked statically, so the program
# needs nothing but OpenAL32.dll and the system's own DLLs.

set(HW_DEPS_DIR ${CMAKE_BINARY_DIR}/deps)
set(HW_DEPS_PREFIX ${HW_DEPS_DIR}/install)

# hw_windows_dependency(<name> <source dir or tarball> [cmake options...])
function(hw_windows_dependency name source)
  set(work ${HW_DEPS_DIR}/${name})
  if(source MATCHES "\\.tar\\.gz$")
    file(SHA256 ${source} key)
  else()
    file(GLOB_RECURSE files ${source}/*)
    set(key "")
    foreach(f IN LISTS files)
      file(SHA256 ${f} sum)
      string(APPEND key ${sum})
    endforeach()
  endif()
  string(SHA256 key "${key};${ARGN};${CMAKE_C_COMPILER}")
  set(stamp ${work}/built.stamp)
  if(EXISTS ${stamp})
    file(READ ${stamp} built)
    if(built STREQUAL key)
      return()
    endif()
  endif()
  message(STATUS "Building ${name} for Windows (once per build folder)")
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  if(source MATCHES "\\.tar\\.gz$")
    file(ARCHIVE_EXTRACT INPUT ${source} DESTINATION ${work}/src)
    file(GLOB top LIST_DIRECTORIES true ${work}/src/*)
  else()
    set(top ${source})
  endif()
  set(launcher "")
  if(CMAKE_C_COMPILER_LAUNCHER)
    set(launcher -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
                 -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${top} -B ${work}/build -G Ninja
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_INSTALL_PREFIX=${HW_DEPS_PREFIX} ${launcher} ${ARGN}
    OUTPUT_FILE ${work}/configure.log ERROR_FILE ${work}/configure.log
    RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(
      COMMAND ${CMAKE_COMMAND} --build ${work}/build -j2 --target install
      OUTPUT_FILE ${work}/build.log ERROR_FILE ${work}/build.log
      RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "Building ${name} for Windows failed: see ${work}/*.log")
  endif()
  file(WRITE ${stamp} "${key}")
endfunction()

file(STRINGS ${PROJECT_SOURCE_DIR}/third_party/SHA256SUMS sums)
foreach(line IN LISTS sums)
  string(REGEX MATCH "^([0-9a-f]+)  (.+)$" _ "${line}")
  file(SHA256 ${PROJECT_SOURCE_DIR}/third_party/${CMAKE_MATCH_2} actual)
  if(NOT actual STREQUAL CMAKE_MATCH_1)
    message(FATAL_ERROR "third_party/${CMAKE_MATCH_2} does not match its checksum")
  endif()
endforeach()

hw_windows_dependency(glfw ${PROJECT_SOURCE_DIR}/third_party/glfw-3.3.8.tar.gz
  -DBUILD_SHARED_LIBS=OFF -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF)
hw_windows_dependency(openal ${PROJECT_SOURCE_DIR}/third_party/openal-soft-1.23.1.tar.gz
  -DLIBTYPE=SHARED -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF -DALSOFT_INSTALL_EXAMPLES=OFF
  -DALSOFT_INSTALL_UTILS=OFF -DALSOFT_UPDATE_BUILD_VERSION=OFF
  -DALSOFT_STATIC_LIBGCC=ON -DALSOFT_STATIC_STDCXX=ON -DALSOFT_STATIC_WINPTHREAD=ON)
hw_windows_dependency(stb ${PROJECT_SOURCE_DIR}/cmake/stb)

# Only our own .pc files: never Linux's.
set(ENV{PKG_CONFIG_LIBDIR} ${HW_DEPS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
list(APPEND CMAKE_FIND_ROOT_PATH ${HW_DEPS_PREFIX})

add_link_options(-static-libgcc -static-libstdc++
  # winpthread too, which libstdc++'s threads need.
  -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic)
# mingw's headers leave M_PI out in strict C++ modes, and localtime_r (on
# the C runtime's localtime_s) out unless asked for.
add_compile_definitions(_USE_MATH_DEFINES _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# The program's folder: OpenAL32.dll beside every .exe.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
file(COPY ${HW_DEPS_PREFIX}/bin/OpenAL32.dll DESTINATION ${CMAKE_BINARY_DIR}/bin)
