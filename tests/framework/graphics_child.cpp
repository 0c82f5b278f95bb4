// graphics_child <action>: misuses images the ways that are runtime errors,
// so the tests can watch the process end from outside. Needs no window.
//   init-twice      p_Init on an image that already has a surface
//   frame-outside   a grid of 7 frames of 32x32 from a 64x96 surface
#include <cstring>

#include "framework/graphics.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gxtkSurface* surface = new gxtkSurface();
  surface->SetData(nullptr, 64, 96, 4);
  c_Image* image = (new c_Image())->m_new();
  if (!strcmp(argv[1], "init-twice")) {
    image->p_Init(surface, 1, 0);
    image->p_Init(surface, 1, 0);
  } else if (!strcmp(argv[1], "frame-outside")) {
    image->p_Init2(surface, 0, 0, 32, 32, 7, 0, nullptr, 0, 0, 64, 96);
  }
  return 2;
}
