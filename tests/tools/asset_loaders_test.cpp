// Every generated sound, read back through the game's own readers: what the
// audio device will be handed must have the format the game relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "codec/readers.h"
#include "tests/fixtures/child_process.h"

namespace {

namespace fs = std::filesystem;

struct Pcm {
  unsigned char* data = nullptr;
  int length = 0, channels = 0, format = 0, hertz = 0;
  ~Pcm() { free(data); }
};

void Read(const fs::path& path, Pcm* pcm) {
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  auto reader = path.extension() == ".ogg" ? LoadOGG : LoadWAV;
  pcm->data = reader(f, &pcm->length, &pcm->channels, &pcm->format, &pcm->hertz);
  fclose(f);
}

TEST(AssetLoaders, EveryWavReadsAsMono16Bit44kHz) {
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(TestBinDir() + "/data")) {
    if (entry.path().extension() != ".wav") continue;
    Pcm pcm;
    Read(entry.path(), &pcm);
    ASSERT_NE(pcm.data, nullptr) << entry.path();
    EXPECT_EQ(pcm.channels, 1) << entry.path();
    EXPECT_EQ(pcm.format, 2) << entry.path();
    EXPECT_EQ(pcm.hertz, 44100) << entry.path();
    EXPECT_GT(pcm.length, 441) << entry.path();  // longer than 10 ms
    ++count;
  }
  // 3 framework sounds and the title's 1..6, 10..36, 40..56.
  EXPECT_EQ(count, 3 + 6 + 27 + 17);
}

TEST(AssetLoaders, TheTuneReadsAsAMinuteOfStereo) {
  Pcm pcm;
  Read(TestBinDir() + "/data/504/sfx/Wandering.ogg", &pcm);
  ASSERT_NE(pcm.data, nullptr);
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.format, 2);
  EXPECT_EQ(pcm.hertz, 44100);
  EXPECT_GE(pcm.length, 60 * 44100);
}

}  // namespace
