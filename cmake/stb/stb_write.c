/* The PNG writer, in an archive member of its own: a program that compiles
   the writer itself never pulls this one in. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
