# The web build (preset "web"): Debian's Emscripten, whose system libraries
# come prebuilt in its frozen cache (nothing is downloaded). ctest runs the
# unit tests under node; the default emulator passes a flag that node 20
# rejects.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node --no-experimental-fetch)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# The link step runs Emscripten's JavaScript tools, which need Debian's
# node modules when the node on the machine is another one.
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
