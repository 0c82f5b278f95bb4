// The sprite benchmark's own peer: the shared workload drawn through the
// graphics API (bb_graphics_SetColor, bb_graphics_SetAlpha and
// bb_graphics_DrawImage2 per sprite) into our batching device, in a GLFW
// window made by the host, vsync off. Besides the times it reports the GL
// draw calls per frame, which must be ceil(n / 256) for one texture.
//
// With "floor" it draws the same number of quads straight into the device,
// unrotated and with no per-sprite colour: what is left is the driver's
// own cost for the batches, the least any caller of this device can pay.
//
//   gfx_bench <n> <clip 0|1> [floor]
#include <string>

#include "bench/graphics/bench_common.h"
#include "devices/gxtkgraphics.h"
#include "framework/app.h"
#include "framework/graphics.h"
#include "host/glfwgame.h"

int main(int argc, char** argv) {
  bench::Options o = bench::ParseOptions(argc, argv);
  bool driverOnly = argc > 3 && std::string(argv[3]) == "floor";
  if (!glfwInit()) {
    fprintf(stderr, "gfx_bench: glfwInit failed\n");
    return 1;
  }
  BBGlfwGame* host = new BBGlfwGame();
  bbInit();
  host->SetSwapInterval(0);
  host->SetDeviceWindow(bench::kWidth, bench::kHeight, BB_WINDOW_DECORATED);
  bb_app_ValidateDeviceWindow(true);

  gxtkGraphics* device = new gxtkGraphics();
  bb_graphics_SetGraphicsDevice(device);
  std::vector<unsigned> texels = bench::MakeTexture();
  Array<int> pixels(bench::kTexSize * bench::kTexSize);
  for (int i = 0; i < pixels.Length(); ++i) pixels[i] = static_cast<int>(texels[i]);
  gxtkSurface* surface = device->CreateSurface(bench::kTexSize, bench::kTexSize);
  device->WritePixels2(surface, pixels, 0, 0, bench::kTexSize, bench::kTexSize, 0,
                       bench::kTexSize);
  gc_ref<c_Image> image = (new c_Image())->m_new()->p_Init(surface, 1, c_Image::MidHandle);

  std::vector<bench::Sprite> sprites = bench::MakeSprites(o.n);
  bench::Meter meter;
  long long calls0 = 0;
  for (int frame = 0; frame < o.warmup + o.frames; ++frame) {
    if (frame == o.warmup) {
      meter.Start();
      calls0 = device->drawCalls;
    }
    glfwPollEvents();
    device->BeginRender();
    bb_graphics_BeginRender();
    device->Cls(0, 0, 0);
    if (o.clip) bb_graphics_SetScissor(0, 0, 1, 1);
    if (driverOnly) {
      bb_graphics_context->p_Validate();
      for (const bench::Sprite& s : sprites) device->DrawSurface(surface, s.x - 32, s.y - 32);
    } else {
      for (bench::Sprite& s : sprites) {
        s.rot += s.spin;
        bb_graphics_SetColor(s.r, s.g, s.b);
        bb_graphics_SetAlpha(s.a);
        bb_graphics_DrawImage2(image, s.x, s.y, s.rot, s.scale, s.scale, 0);
      }
    }
    bb_graphics_EndRender();
    device->EndRender();
    glfwSwapBuffers(host->Window());
  }
  double calls = static_cast<double>(device->drawCalls - calls0) / o.frames;
  meter.Report(driverOnly ? "floor" : "ours", o, calls);
  return 0;
}
