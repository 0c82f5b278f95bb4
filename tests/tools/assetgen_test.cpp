// The asset generator's output: what the game relies on in every image,
// sound and the tune, checked on the data folder the build generated, plus
// the generator's determinism (two runs, byte-identical files).
#include <gtest/gtest.h>
#include <stb_image.h>
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/title.h"
#include "gamekit/fontkern.h"
#include "tests/fixtures/child_process.h"

namespace fs = std::filesystem;

namespace {

std::string DataDir() { return TestBinDir() + "/data"; }

std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// ------------------------------------------------------------- images --

struct Image {
  int w = 0, h = 0, channels = 0;
  std::vector<uint8_t> px;  // RGBA
  bool ok = false;
  const uint8_t* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

Image Load(const std::string& rel) {
  Image im;
  std::string path = DataDir() + "/" + rel;
  stbi_info(path.c_str(), &im.w, &im.h, &im.channels);
  int n;
  uint8_t* p = stbi_load(path.c_str(), &im.w, &im.h, &n, 4);
  if (!p) return im;
  im.px.assign(p, p + size_t(im.w) * im.h * 4);
  stbi_image_free(p);
  im.ok = true;
  return im;
}

struct FrameRect {
  int x, y, w, h;
};

// Frames cut left to right, row by row, as the game's loader cuts them.
FrameRect Frame(const Image& im, int fw, int fh, int f) {
  int cols = im.w / fw;
  return {(f % cols) * fw, (f / cols) * fh, fw, fh};
}

int InkPixels(const Image& im, const FrameRect& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) n += im.At(x, y)[3] > 0;
  return n;
}

// What the game draws of each image slot; the file and its frame grid come
// from the slot tables the game loads with (gamekit/assets.h, game/assets.h).
struct ImageCase {
  int slot;
  std::vector<int> drawn;  // frames the game draws
  bool clearBorders;       // frames end in transparent rows and columns
};

std::vector<int> Range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<ImageCase>& Images() {
  static const std::vector<ImageCase> cases = {
      {IMG_TEXT_FONT, Join(Join(Range(1, 94), Range(96, 110)), Range(112, 124)), true},
      {IMG_QUOR_LOGO, {}, false},
      {IMG_PARTS_FULL, Range(0, 15), true},
      {IMG_PARTS_SHAPE, Range(0, 15), true},
      {IMG_PARTS_SMOKE, Range(0, 15), true},
      {IMG_PARTS_CLUSTER, Range(0, 15), true},
      {IMG_PARTS_STARS, Range(0, 15), true},
      {IMG_BUTTONS, Range(0, 15), true},
      {IMG_ICONS, {0, 1, 3, 6, 8, 9, 10, 11, 12, 13, 14}, true},
      {IMG_CIRCLE, Range(0, 3), true},
      {IMG_OPTIONS, {0, 1, 2, 3, 4, 5, 47, 48}, true},
      {IMG_SCOREBOARD, {0}, true},
      {IMG_FLUFFY, Range(0, 15), true},
      {IMG_GFX, Join(Join(Range(0, 3), Range(7, 11)), Range(14, 17)), true},
      {IMG_MENU, {0, 1, 2}, false},
      {IMG_LOGO, {0}, true},
  };
  return cases;
}

const QuorImageAsset* SlotAsset(int slot) {
  const QuorImageAsset* a = QuorImageOf(kQuorImages, slot);
  return a ? a : QuorImageOf(kTitleImages, slot);
}

TEST(AssetImages, EverySlotInTheTablesIsChecked) {
  std::set<int> checked;
  for (const ImageCase& c : Images()) checked.insert(c.slot);
  for (const QuorImageAsset& a : kQuorImages) EXPECT_TRUE(checked.count(a.slot)) << a.name;
  for (const QuorImageAsset& a : kTitleImages) EXPECT_TRUE(checked.count(a.slot)) << a.name;
}

TEST(AssetImages, SizesFrameGridsAndDrawnFrames) {
  for (const ImageCase& c : Images()) {
    const QuorImageAsset* a = SlotAsset(c.slot);
    ASSERT_NE(a, nullptr) << "slot " << c.slot;
    const std::string path = QuorImagePath(*a, std::to_string(kHuddlewickGameNumber).c_str());
    SCOPED_TRACE(path);
    const int fw = a->frameW, fh = a->frameH, frames = a->frames;
    Image im = Load(path);
    ASSERT_TRUE(im.ok) << "cannot load";
    EXPECT_EQ(im.channels, 4) << "RGBA expected";
    EXPECT_EQ(im.w % fw, 0);
    EXPECT_EQ(im.h % fh, 0);
    EXPECT_GE((im.w / fw) * (im.h / fh), frames) << "the grid holds fewer frames than the game asks for";
    for (int f : c.drawn) {
      FrameRect r = Frame(im, fw, fh, f);
      // A drawn frame shows something: at least 1 % of its pixels (the
      // smallest glyph, the backquote, covers about 2 %).
      EXPECT_GT(InkPixels(im, r), r.w * r.h / 100) << "frame " << f << " is empty";
      if (!c.clearBorders) continue;
      // Transparent edges keep bilinear filtering from pulling in the
      // neighbouring frame.
      int edge = 0;
      for (int k = 0; k < r.w; ++k) edge += im.At(r.x + k, r.y)[3] + im.At(r.x + k, r.y + r.h - 1)[3];
      for (int k = 0; k < r.h; ++k) edge += im.At(r.x, r.y + k)[3] + im.At(r.x + r.w - 1, r.y + k)[3];
      EXPECT_EQ(edge, 0) << "frame " << f << " touches its border";
    }
  }
}

TEST(AssetImages, LogoPictureAndSkyAreComplete) {
  Image logo = Load("common/QUORLogo.png");
  ASSERT_TRUE(logo.ok);
  EXPECT_EQ(logo.w, 1024);
  EXPECT_EQ(logo.h, 1024);
  // The emblem fills the middle of the picture, and its centre is opaque.
  EXPECT_EQ(logo.At(512, 512)[3], 255);
  EXPECT_GT(InkPixels(logo, {0, 0, 1024, 1024}), 1024 * 1024 / 2);
  Image menu = Load("504/menu.png");
  ASSERT_TRUE(menu.ok);
  // The sky layer lies under everything on the menu: fully opaque.
  int holes = 0;
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) holes += menu.At(x, y)[3] != 255;
  EXPECT_EQ(holes, 0);
  // The ground frame's top edge is the player's ledge: its first rows are solid.
  FrameRect ground = Frame(menu, 1024, 1024, 1);
  for (int x = 112; x < 912; x += 50) EXPECT_EQ(menu.At(ground.x + x, ground.y + 2)[3], 255) << x;
}


TEST(AssetFont, GlyphsFitTheirAdvanceAndLine) {
  Image font = Load("common/bandwidth.png");
  ASSERT_TRUE(font.ok);
  for (int code = 33; code <= 126; ++code) {
    SCOPED_TRACE(code);
    FrameRect r = Frame(font, 64, 64, code - 32);
    int x0 = 64, x1 = -1, y0 = 64, y1 = -1;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (font.At(r.x + x, r.y + y)[3] == 0) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
    ASSERT_GE(x1, x0) << "empty glyph";
    // Drawn centred on the pen, the glyph's ink stays inside its box
    // [pen - kQuorFontInkLeft, pen - kQuorFontInkLeft + advance]: glyphs never
    // overlap their neighbours, and a right-aligned text ends at its x.
    EXPECT_LE(x1 - x0 + 1, QuorFontAdvance(code));
    EXPECT_GE(x0, 32 - kQuorFontInkLeft);
    EXPECT_LE(x1 + 1, 32 - kQuorFontInkLeft + QuorFontAdvance(code));
    // Inside the 44-unit line, centred kQuorFontInkDrop below the cell's centre.
    EXPECT_GE(y0, 32 + kQuorFontInkDrop - 22);
    EXPECT_LE(y1, 32 + kQuorFontInkDrop + 22);
  }
}

TEST(AssetFont, DefaultFontStripHasClearPadding) {
  Image zeto = Load("zeto_font.png");
  ASSERT_TRUE(zeto.ok);
  ASSERT_EQ(zeto.w % 96, 0);
  int fw = zeto.w / 96;
  ASSERT_GT(fw, 2);
  for (int f = 0; f < 96; ++f) {
    int pad = 0;
    for (int y = 0; y < zeto.h; ++y) pad += zeto.At(f * fw, y)[3] + zeto.At(f * fw + fw - 1, y)[3];
    EXPECT_EQ(pad, 0) << "padding of glyph " << f;
    int code = 32 + f;
    if (code > 32 && code < 127) {
      EXPECT_GT(InkPixels(zeto, {f * fw + 1, 0, fw - 2, zeto.h}), 4) << "glyph " << code;
    }
  }
}

// Premultiplying by alpha must not darken the edges: a transparent pixel
// next to a light, mostly opaque one carries a light colour too.
TEST(AssetImages, NoDarkFringesAroundLightEdges) {
  for (const ImageCase& c : Images()) {
    const QuorImageAsset* a = SlotAsset(c.slot);
    ASSERT_NE(a, nullptr) << "slot " << c.slot;
    const std::string path = QuorImagePath(*a, std::to_string(kHuddlewickGameNumber).c_str());
    SCOPED_TRACE(path);
    Image im = Load(path);
    ASSERT_TRUE(im.ok);
    auto luma = [](const uint8_t* p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10; };
    int bad = 0;
    for (int y = 1; y + 1 < im.h; ++y) {
      for (int x = 1; x + 1 < im.w; ++x) {
        const uint8_t* p = im.At(x, y);
        if (p[3] != 0) continue;
        const uint8_t* n[4] = {im.At(x - 1, y), im.At(x + 1, y), im.At(x, y - 1), im.At(x, y + 1)};
        for (const uint8_t* q : n) {
          if (q[3] >= 128 && luma(q) > 160 && luma(p) < 64) ++bad;
        }
      }
    }
    EXPECT_EQ(bad, 0);
  }
}

// ------------------------------------------------------------- sounds --

// Every sound slot the game loads (gamekit/assets.h, game/assets.h).
std::vector<std::string> SoundFiles() {
  std::vector<std::string> v;
  const std::string title = std::to_string(kHuddlewickGameNumber);
  auto add = [&](int first, int count) {
    for (int i = first; i < first + count; ++i) v.push_back(QuorSoundPath(i, title.c_str()));
  };
  add(SFX_STING, 1);
  add(SFX_MOVE, 1);
  add(SFX_SELECT, 1);
  add(SFX_PICK_UP, 1);
  add(SFX_THROW, 1);
  add(SFX_WHEE_FIRST, SFX_WHEE_COUNT);
  add(SFX_VOICE_FIRST, SFX_VOICE_COUNT);
  add(SFX_HIT_FIRST, SFX_HIT_COUNT);
  return v;
}

uint32_t U32(const std::vector<uint8_t>& d, size_t o) {
  return d[o] | d[o + 1] << 8 | d[o + 2] << 16 | uint32_t(d[o + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& d, size_t o) { return uint16_t(d[o] | d[o + 1] << 8); }

TEST(AssetSounds, WavsAreMono16Bit44kPcmAudibleAndUnclipped) {
  for (const std::string& name : SoundFiles()) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> d = ReadFile(DataDir() + "/" + name);
    ASSERT_GE(d.size(), 46u) << "missing or truncated";
    EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 12), "WAVE");
    EXPECT_EQ(std::string(d.begin() + 12, d.begin() + 16), "fmt ");
    EXPECT_EQ(U16(d, 20), 1) << "PCM";
    EXPECT_EQ(U16(d, 22), 1) << "mono";
    EXPECT_EQ(U32(d, 24), 44100u);
    EXPECT_EQ(U16(d, 34), 16);
    EXPECT_EQ(std::string(d.begin() + 36, d.begin() + 40), "data");
    uint32_t bytes = U32(d, 40);
    ASSERT_EQ(size_t(bytes) + 44, d.size());
    ASSERT_GT(bytes, 0u);
    size_t n = bytes / 2;
    int peak = 0;
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(int16_t(U16(d, 44 + 2 * i)))));
    EXPECT_GT(peak, 32767 / 8) << "nearly silent";
    EXPECT_LT(peak, 32767) << "reaches 0 dBFS";
    // Starting and ending at rest: no click when it starts or is cut off.
    EXPECT_LT(std::abs(int(int16_t(U16(d, 44)))), 330);
    EXPECT_LT(std::abs(int(int16_t(U16(d, 44 + 2 * (n - 1))))), 330);
  }
}

std::vector<float> Samples(const std::vector<uint8_t>& wav) {
  std::vector<float> s((wav.size() - 44) / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(U16(wav, 44 + 2 * i)) / 32768.0f;
  return s;
}

double Rms(const std::vector<double>& v, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to && i < v.size(); ++i) sum += v[i] * v[i];
  return std::sqrt(sum / std::max<size_t>(1, to - from));
}

// RMS of the loudest 100 ms, a sound shorter than that counted over 100 ms.
double Loudness(const std::vector<float>& s) {
  std::vector<double> d(s.begin(), s.end());
  const size_t window = 4410;
  double best = 0;
  for (size_t a = 0; a == 0 || a + window <= d.size(); a += window / 10) best = std::max(best, Rms(d, a, a + window));
  return best;
}

// What lies above 12 kHz: the signal through two 12 kHz high-pass biquads.
std::vector<double> Above12k(const std::vector<float>& s) {
  const double w = 2 * M_PI * 12000 / 44100, c = std::cos(w), al = std::sin(w) / (2 * 0.7071), a0 = 1 + al;
  const double b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, a1 = -2 * c / a0, a2 = (1 - al) / a0;
  std::vector<double> out(s.begin(), s.end());
  for (int pass = 0; pass < 2; ++pass) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : out) {
      double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = v, y2 = y1, y1 = y;
      v = y;
    }
  }
  return out;
}

double Db(double ratio) { return 20 * std::log10(ratio + 1e-12); }

// A start that jumps within a sample or two sprays a click across the whole
// spectrum: the first 3 ms after the sound becomes audible carry energy
// above 12 kHz far beyond what the sound has there otherwise. A rise of a
// few milliseconds keeps that band quiet.
TEST(AssetSounds, EffectsStartWithoutAClick) {
  for (const std::string& name : SoundFiles()) {
    SCOPED_TRACE(name);
    std::vector<float> s = Samples(ReadFile(DataDir() + "/" + name));
    ASSERT_GT(s.size(), 441u);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    size_t onset = 0;
    while (onset < s.size() && std::abs(s[onset]) < peak * 0.01f) ++onset;
    std::vector<double> high = Above12k(s);
    double click = Rms(high, onset, onset + 132);
    EXPECT_LT(Db(click / Loudness(s)), -50) << "energy above 12 kHz in the first 3 ms";
  }
}

// No effect drowns another: every one within 3 dB of the median loudness.
TEST(AssetSounds, EffectsAreLevelledToOneLoudness) {
  std::vector<std::pair<double, std::string>> levels;
  for (const std::string& name : SoundFiles()) {
    levels.emplace_back(Db(Loudness(Samples(ReadFile(DataDir() + "/" + name)))), name);
  }
  ASSERT_FALSE(levels.empty());
  std::vector<std::pair<double, std::string>> sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  double median = sorted[sorted.size() / 2].first;
  for (const auto& [db, name] : levels) EXPECT_NEAR(db, median, 3.0) << name;
}

TEST(AssetMusic, TuneIsLongStereoAndLoopsWithoutAJump) {
  std::string path = DataDir() + "/504/sfx/Wandering.ogg";
  int channels = 0, rate = 0;
  short* pcm = nullptr;
  int frames = stb_vorbis_decode_filename(path.c_str(), &channels, &rate, &pcm);
  ASSERT_GT(frames, 0) << "cannot decode " << path;
  std::vector<short> s(pcm, pcm + size_t(frames) * channels);
  std::free(pcm);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 44100);
  EXPECT_GE(frames, 60 * 44100);
  for (int ch = 0; ch < channels; ++ch) {
    SCOPED_TRACE(ch);
    // The step from the last sample to the first must look like any other
    // step in the tune: within the 99th percentile of all steps.
    std::vector<int> steps;
    int peak = 0;
    for (int i = 1; i < frames; ++i) {
      steps.push_back(std::abs(s[size_t(i) * 2 + ch] - s[size_t(i - 1) * 2 + ch]));
      peak = std::max(peak, std::abs(int(s[size_t(i) * 2 + ch])));
    }
    std::sort(steps.begin(), steps.end());
    int p99 = steps[steps.size() * 99 / 100];
    int seam = std::abs(s[ch] - s[size_t(frames - 1) * 2 + ch]);
    EXPECT_LE(seam, p99);
    EXPECT_GT(peak, 32767 / 8);
    // Around the seam the level carries on: the first and last half
    // seconds are as loud as each other (no fade out and back in).
    auto rms = [&](int from, int count) {
      double sum = 0;
      for (int i = from; i < from + count; ++i) sum += double(s[size_t(i) * 2 + ch]) * s[size_t(i) * 2 + ch];
      return std::sqrt(sum / count);
    };
    double head = rms(0, 22050), tail = rms(frames - 22050, 22050);
    EXPECT_GT(head, 0.3 * tail);
    EXPECT_GT(tail, 0.3 * head);
  }
}

// --------------------------------------------------------- determinism --

std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> v;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) v.push_back(fs::relative(e.path(), root).string());
  }
  std::sort(v.begin(), v.end());
  return v;
}

TEST(AssetGenerator, TwoRunsWriteIdenticalBytes) {
  char tmpl[] = "/tmp/assetgen_test_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  fs::path root(tmpl);
  fs::path a = root / "a", b = root / "b";
  std::string gen = TestBinDir() + "/assetgen";
  for (const fs::path& dir : {a, b}) {
    ChildResult r = RunChild({gen, dir.string()}, nullptr, 600.0);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  }
  std::vector<std::string> fa = FilesUnder(a), fb = FilesUnder(b);
  EXPECT_EQ(fa, fb);
  // The same set of files the build put into the data folder.
  EXPECT_EQ(fa, FilesUnder(DataDir()));
  for (const std::string& f : fa) {
    EXPECT_TRUE(ReadFile(a / f) == ReadFile(b / f)) << f << " differs between runs";
  }
  fs::remove_all(root);
}

TEST(AssetGenerator, RejectsBadArgumentsAndUnwritableFolders) {
  std::string gen = TestBinDir() + "/assetgen";
  EXPECT_EQ(RunChild({gen}).exitStatus, 2);
  EXPECT_EQ(RunChild({gen, "--bogus"}).exitStatus, 2);
  // A data folder below a regular file cannot be created: the run fails.
  char tmpl[] = "/tmp/assetgen_file_XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  ChildResult r = RunChild({gen, std::string(tmpl) + "/data"}, nullptr, 600.0);
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_NE(r.err.find("cannot"), std::string::npos);
  std::remove(tmpl);
}

}  // namespace
