// The sprite benchmark's SDL2 peer: the shared workload drawn with SDL's
// 2D renderer on its OpenGL driver, render batching on, vsync off, linear
// filtering (as LOVE and our device filter), one SDL_RenderCopyExF per
// sprite with the texture's colour and alpha modulation set per sprite.
//
//   sdl_bench <n> <clip 0|1>
#include <SDL2/SDL.h>

#include "bench/graphics/bench_common.h"

int main(int argc, char** argv) {
  bench::Options o = bench::ParseOptions(argc, argv);
  // The driver hint is only a request, so the renderer's name is checked below and any other
  // driver ends the run instead of being measured.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // filtered like the other peers
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "sdl_bench: SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("gfx bench", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, bench::kWidth, bench::kHeight,
                                        SDL_WINDOW_OPENGL);
  // A failed window leaves the renderer null, so both failures share the one error exit.
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer) {
    fprintf(stderr, "sdl_bench: no renderer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(renderer, &info);
  if (SDL_strcmp(info.name, "opengl") != 0) {
    fprintf(stderr, "sdl_bench: got the %s driver, not opengl\n", info.name);
    return 1;
  }

  std::vector<unsigned> pixels = bench::MakeTexture();
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, bench::kTexSize,
                                           bench::kTexSize);
  // The pitch is 64 × 4 = 256 bytes a row, matching the ARGB words MakeTexture packs.
  SDL_UpdateTexture(texture, nullptr, pixels.data(), bench::kTexSize * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);

  std::vector<bench::Sprite> sprites = bench::MakeSprites(o.n);
  SDL_Rect clipBox = {0, 0, 1, 1};
  bench::Meter meter;
  for (int frame = 0; frame < o.warmup + o.frames; ++frame) {
    // With the defaults (warmup 60, frames 600), frames 0–59 run untimed and frames 60–659 are
    // measured.
    if (frame == o.warmup) meter.Start();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    // Clipping is reset every frame and set again only with clip on, so no clip state carries over
    // between frames.
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // Sprite centres stay at least 100 pixels inside the window and a sprite is at most 64 pixels
    // wide, so this 1×1 box clips every sprite.
    if (o.clip) SDL_RenderSetClipRect(renderer, &clipBox);
    for (bench::Sprite& s : sprites) {
      s.rot += s.spin;
      // For example, scale 0.5 gives a 32-pixel square starting 16 pixels left of and above the
      // centre.
      float size = bench::kTexSize * s.scale;
      SDL_FRect dst = {s.x - size * 0.5f, s.y - size * 0.5f, size, size};
      SDL_SetTextureColorMod(texture, static_cast<Uint8>(s.r), static_cast<Uint8>(s.g),
                             static_cast<Uint8>(s.b));
      // Alpha 0.25–1 truncates to 63–255.
      SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(s.a * 255));
      SDL_RenderCopyExF(renderer, texture, nullptr, &dst, s.rot, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(renderer);
  }
  // SDL reports no draw-call count, so the RESULT line shows -1.00.
  meter.Report("sdl2", o, -1);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
