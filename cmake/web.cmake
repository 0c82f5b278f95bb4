# The web build's dependencies, included by the top-level CMakeLists.txt
# when the target system is Emscripten (preset "web").
#
# GLFW (the 3.2 API), OpenAL and the OpenGL 1.x calls (through legacy GL
# emulation on WebGL) are Emscripten's own JavaScript libraries, linked in
# by the flags below; the stb decoders are compiled here from Debian's
# headers. Small pkg-config files in <build>/deps make the folders' own
# pkg_check_modules() calls find them as they find Debian's packages on
# Linux.
#
# No -pthread: the page then needs no cross-origin isolation, and the one
# thread runs the asynchronous operations without waiting (platform.h,
# asyncevent.h).
set(HW_WEB_DEPS ${CMAKE_BINARY_DIR}/deps)
set(STB_INCLUDE_DIR /usr/include/stb CACHE PATH "Debian's stb headers")
# Sources include them both as <stb_image.h> and as <stb/stb_image.h>.
file(COPY ${STB_INCLUDE_DIR}/ DESTINATION ${HW_WEB_DEPS}/include/stb)
foreach(pc
    "glfw3|3.2|"
    "openal|1.1|"
    "stb|0.0|-I${HW_WEB_DEPS}/include/stb -I${HW_WEB_DEPS}/include")
  string(REPLACE "|" ";" fields "${pc}")
  list(GET fields 0 name)
  list(GET fields 1 version)
  list(GET fields 2 cflags)
  file(WRITE ${HW_WEB_DEPS}/pkgconfig/${name}.pc
    "Name: ${name}\nDescription: ${name} for the web build\nVersion: ${version}\nCflags: ${cflags}\n")
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} ${HW_WEB_DEPS}/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The runtime reports errors by throwing: C++ exceptions on, everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sUSE_GLFW=3 -sLEGACY_GL_EMULATION=1 -lopenal -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB)

# GLFW 3.3's gamepad calls, which the browser's GLFW 3.2 lacks.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/host/glfw_web.h>")
add_link_options(--js-library ${PROJECT_SOURCE_DIR}/host/glfw_web.js)

# The stb implementations, linked into everything.
add_library(hw_web_stb STATIC ${PROJECT_SOURCE_DIR}/cmake/stb/stb.c ${PROJECT_SOURCE_DIR}/cmake/stb/stb_write.c)
target_include_directories(hw_web_stb PRIVATE ${HW_WEB_DEPS}/include/stb)
link_libraries(hw_web_stb)

# -O2: -O3 takes much longer to link for little gain here.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# OpenGL is part of the page (WebGL under the legacy GL emulation linked
# above): an empty target stands for the library the folders link.
add_library(OpenGL::GL INTERFACE IMPORTED)
