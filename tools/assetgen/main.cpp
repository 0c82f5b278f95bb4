// assetgen: builds every image, font, sound and tune of Huddlewick.
//
//   assetgen DATA_DIR                      generate everything into DATA_DIR
//   assetgen --contact-sheet OUT.png DATA  every image of DATA on one sheet
//   assetgen --sounds DIR [--play]         render each sound to DIR (and play
//                                          it with sox's "play" when a sound
//                                          device is present)
//   assetgen --icons DIR                   the desktop icons, hicolor layout
//
// Generation is deterministic: no clock, no environment, fixed seeds. The
// families run on worker threads, each writing only its own files, so the
// order in which they finish changes nothing in the output.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/assetgen/contact_sheet.h"
#include "tools/assetgen/families.h"
#include "tools/assetgen/icons.h"
#include "tools/assetgen/output.h"
#include "tools/assetgen/sound_preview.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: assetgen DATA_DIR\n"
               "       assetgen --contact-sheet OUT.png DATA_DIR\n"
               "       assetgen --sounds DIR [--play]\n"
               "       assetgen --icons DIR\n");
  return 2;
}

int Generate(const std::string& root) {
  if (!assetgen::MakeDirs(root)) {
    std::fprintf(stderr, "assetgen: cannot create the data folder %s\n", root.c_str());
    return 1;
  }
  using Family = std::function<bool(assetgen::Output&)>;
  // Heaviest first, so two workers finish close together.
  const std::vector<std::pair<const char*, Family>> families = {
      {"music", assetgen::MakeMusic},       {"scenery", assetgen::MakeScenery},
      {"logos", assetgen::MakeLogos},       {"bears", assetgen::MakeBears},
      {"fonts", assetgen::MakeFonts},       {"interface", assetgen::MakeInterface},
      {"particles", assetgen::MakeParticles}, {"player", assetgen::MakePlayer},
      {"sounds", assetgen::MakeSounds},
  };
  std::vector<int> ok(families.size(), 0);
  std::vector<assetgen::Output> outs(families.size(), assetgen::Output(root));
  unsigned workers = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  std::atomic<size_t> next{0};
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (size_t i; (i = next.fetch_add(1)) < families.size();) {
        ok[i] = families[i].second(outs[i]) && !outs[i].Failed();
      }
    });
  }
  for (auto& t : pool) t.join();
  int status = 0;
  for (size_t i = 0; i < families.size(); ++i) {
    if (!ok[i]) {
      std::fprintf(stderr, "assetgen: the %s family failed\n", families[i].first);
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string a1 = argv[1];
  if (a1 == "--contact-sheet") {
    if (argc != 4) return Usage();
    return assetgen::WriteContactSheet(argv[2], argv[3]) ? 0 : 1;
  }
  if (a1 == "--sounds") {
    if (argc < 3 || argc > 4) return Usage();
    bool play = argc == 4 && std::strcmp(argv[3], "--play") == 0;
    if (argc == 4 && !play) return Usage();
    return assetgen::PreviewSounds(argv[2], play) ? 0 : 1;
  }
  if (a1 == "--icons") {
    if (argc != 3) return Usage();
    return assetgen::MakeIcons(argv[2]) ? 0 : 1;
  }
  if (a1.empty() || a1[0] == '-' || argc != 2) return Usage();
  return Generate(a1);
}
