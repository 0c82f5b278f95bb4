// The image decoder the game links, compiled here from the same header so
// the fuzz build instruments it: memory errors inside it show too.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
