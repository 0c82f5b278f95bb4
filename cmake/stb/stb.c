/* The implementations of the stb readers the program and its tests use
   without compiling them themselves (the Linux build gets them from
   Debian's libstb). */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_vorbis.h>
