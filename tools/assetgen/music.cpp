// Music: "504/sfx/Wandering.ogg", the in-game tune, looped by the game.
//
// An original gentle piece in F major at 90 beats a minute: 24 bars of 4
// beats (exactly 64 s, 2 822 400 samples) in three sections, A (a wandering
// tune over F Dm Bb C), B (a lift through Bb C Am Dm Gm) and A' (the tune
// again, varied, ending on C so that it leans back into bar one). Voices: a
// soft detuned-saw pad, a broken-chord electric piano (FM), a round sine
// bass, a music-box melody (FM bell), and a quiet shaker.
//
// Seamless loop: everything is rendered on a circle. Notes that ring past
// the end are folded back onto the start, and the reverb runs over two
// turns of the loop and keeps the second, so its tail at the end flows into
// the start exactly as it would in the middle. The last sample leads into
// the first like any two neighbours. The file holds exactly one turn.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/assetgen/families.h"
#include "tools/assetgen/ogg.h"

namespace assetgen {

namespace {

constexpr int kBeat = kSampleRate * 60 / 90;  // 29400 samples
constexpr int kBars = 24;
constexpr size_t kLoop = size_t(kBeat) * 4 * kBars;
constexpr float kBeatSec = 60.0f / 90.0f;

struct Stereo {
  Buffer l, r;
};

// Adds a mono render at `gain` with a constant-power pan, wrapping around
// the loop.
void AddWrapped(Stereo& out, const Buffer& mono, float gain, float pan) {
  float a = (pan + 1) * 0.25f * 3.14159265f;
  float gl = std::cos(a) * gain * 1.4142f, gr = std::sin(a) * gain * 1.4142f;
  for (size_t i = 0; i < mono.size(); ++i) {
    size_t k = i % kLoop;
    out.l[k] += mono[i] * gl;
    out.r[k] += mono[i] * gr;
  }
}

void Note(Stereo& out, Layer l, float startBeat, float gain, float pan) {
  l.start = startBeat * kBeatSec;
  Buffer b;
  Render(l, b);
  AddWrapped(out, b, gain, pan);
}

// ------------------------------------------------------------ voices --

Layer Pad(float midi, float lenSec, float detuneCents, uint32_t seed) {
  Layer l;
  l.wave = Wave::Saw;
  l.pitch = Curve::Const(NoteHz(midi) * Semis(detuneCents / 100.0f));
  l.amp = Curve{{0, 0}, {0.7f, 1}, {lenSec, 0.85f}, {lenSec + 1.2f, 0}};
  l.filter = FilterType::LowPass;
  l.cutoff = Curve{{0, 500}, {0.8f, 1100}, {lenSec + 1.2f, 600}};
  l.q = 0.8f;
  l.vibratoHz = 4.3f;
  l.vibratoSemis = 0.04f;
  l.seed = seed;
  return l;
}

Layer Piano(float midi, float lenSec) {
  Layer l;
  l.wave = Wave::FM;
  l.pitch = Curve::Const(NoteHz(midi));
  l.fmRatio = 1.0f;
  l.fmIndex = Curve{{0, 1.6f}, {0.4f, 0.35f}, {lenSec, 0.2f}};
  l.amp = Curve{{0, 0}, {0.004f, 1}, {0.3f, 0.45f}, {lenSec, 0.25f}, {lenSec + 0.5f, 0}};
  return l;
}

Layer Bass(float midi, float lenSec) {
  Layer l;
  l.wave = Wave::Triangle;
  l.pitch = Curve::Const(NoteHz(midi));
  l.amp = Curve{{0, 0}, {0.01f, 1}, {0.25f, 0.7f}, {lenSec, 0.5f}, {lenSec + 0.15f, 0}};
  l.filter = FilterType::LowPass;
  l.cutoff = Curve::Const(420);
  return l;
}

Layer MusicBox(float midi, float lenSec) {
  Layer l;
  l.wave = Wave::FM;
  l.pitch = Curve::Const(NoteHz(midi));
  l.fmRatio = 3.0f;
  l.fmIndex = Curve{{0, 1.4f}, {0.5f, 0.25f}};
  float ring = std::max(lenSec, 0.6f) + 0.8f;
  l.amp = Curve{{0, 0}, {0.003f, 1}, {0.12f, 0.6f}, {ring, 0}};
  l.vibratoHz = 5.0f;
  l.vibratoSemis = 0.05f;
  return l;
}

Layer Shaker(uint32_t seed, float accent) {
  Layer l;
  l.wave = Wave::Noise;
  l.amp = Curve{{0, 0}, {0.006f, accent}, {0.07f, 0}};
  l.filter = FilterType::HighPass;
  l.cutoff = Curve::Const(6500);
  l.q = 0.7f;
  l.seed = seed;
  return l;
}

// ------------------------------------------------------------- score --

struct Chord {
  float beat, beats;
  int bass;
  int tones[3];
};

constexpr int F[3] = {57, 60, 65}, Dm[3] = {57, 62, 65}, Bb[3] = {58, 62, 65},
              C[3] = {55, 60, 64}, Am[3] = {57, 60, 64}, Gm[3] = {55, 58, 62};

std::vector<Chord> Chords() {
  struct Bar {
    const int* a;
    int ba;
    const int* b;  // second half, or null
    int bb;
  };
  const Bar bars[kBars] = {
      {F, 41, nullptr, 0},  {Dm, 38, nullptr, 0}, {Bb, 34, nullptr, 0}, {C, 36, nullptr, 0},
      {F, 41, nullptr, 0},  {Am, 45, nullptr, 0}, {Bb, 34, C, 36},      {F, 41, nullptr, 0},
      {Bb, 34, nullptr, 0}, {C, 36, nullptr, 0},  {Am, 45, nullptr, 0}, {Dm, 38, nullptr, 0},
      {Gm, 43, nullptr, 0}, {C, 36, nullptr, 0},  {F, 41, Bb, 34},      {C, 36, nullptr, 0},
      {F, 41, nullptr, 0},  {Dm, 38, nullptr, 0}, {Bb, 34, nullptr, 0}, {C, 36, nullptr, 0},
      {F, 41, nullptr, 0},  {Am, 45, nullptr, 0}, {Bb, 34, nullptr, 0}, {C, 36, nullptr, 0},
  };
  std::vector<Chord> out;
  for (int i = 0; i < kBars; ++i) {
    const Bar& b = bars[i];
    float beat = i * 4.0f;
    if (b.b) {
      out.push_back({beat, 2, b.ba, {b.a[0], b.a[1], b.a[2]}});
      out.push_back({beat + 2, 2, b.bb, {b.b[0], b.b[1], b.b[2]}});
    } else {
      out.push_back({beat, 4, b.ba, {b.a[0], b.a[1], b.a[2]}});
    }
  }
  return out;
}

struct MelodyNote {
  int bar;
  float beat, beats;
  int midi;
};

const MelodyNote kMelody[] = {
    // A
    {0, 0, 1, 69}, {0, 1, 1, 72}, {0, 2, 1.5f, 77}, {0, 3.5f, 0.5f, 76},
    {1, 0, 2, 74}, {1, 2, 1, 72}, {1, 3, 1, 69},
    {2, 0, 1.5f, 70}, {2, 1.5f, 0.5f, 72}, {2, 2, 1, 74}, {2, 3, 1, 77},
    {3, 0, 3, 76},
    {4, 0, 1, 69}, {4, 1, 1, 72}, {4, 2, 1, 77}, {4, 3, 1, 79},
    {5, 0, 2, 81}, {5, 2, 1, 79}, {5, 3, 1, 76},
    {6, 0, 1, 77}, {6, 1, 1, 74}, {6, 2, 1, 76}, {6, 3, 1, 72},
    {7, 0, 3, 77},
    // B
    {8, 0, 1, 74}, {8, 1, 1, 77}, {8, 2, 1.5f, 82}, {8, 3.5f, 0.5f, 81},
    {9, 0, 2, 79}, {9, 2, 1, 76}, {9, 3, 1, 72},
    {10, 0, 1, 76}, {10, 1, 1, 81}, {10, 2, 1.5f, 79}, {10, 3.5f, 0.5f, 76},
    {11, 0, 2, 77}, {11, 2, 2, 74},
    {12, 0, 1, 74}, {12, 1, 1, 79}, {12, 2, 1, 77}, {12, 3, 1, 74},
    {13, 0, 1.5f, 76}, {13, 1.5f, 0.5f, 72}, {13, 2, 2, 67},
    {14, 0, 1, 69}, {14, 1, 1, 72}, {14, 2, 1, 74}, {14, 3, 1, 77},
    {15, 0, 2, 79}, {15, 2, 1, 76}, {15, 3, 0.5f, 72}, {15, 3.5f, 0.5f, 74},
    // A'
    {16, 0, 1, 69}, {16, 1, 1, 72}, {16, 2, 1.5f, 77}, {16, 3.5f, 0.5f, 79},
    {17, 0, 1.5f, 81}, {17, 1.5f, 0.5f, 77}, {17, 2, 2, 74},
    {18, 0, 1, 70}, {18, 1, 1, 74}, {18, 2, 1, 77}, {18, 3, 1, 82},
    {19, 0, 2, 81}, {19, 2, 2, 79},
    {20, 0, 1, 77}, {20, 1, 1, 76}, {20, 2, 1, 77}, {20, 3, 1, 81},
    {21, 0, 1.5f, 79}, {21, 1.5f, 0.5f, 76}, {21, 2, 2, 72},
    {22, 0, 1, 74}, {22, 1, 1, 72}, {22, 2, 1, 70}, {22, 3, 1, 69},
    {23, 0, 2, 67}, {23, 2, 1, 72}, {23, 3, 1, 76},
};

// ------------------------------------------------------------ reverb --

// A small stereo room: parallel damped combs into series all-passes.
class Reverb {
 public:
  explicit Reverb(int spread) {
    const int combs[4] = {1557, 1617, 1491, 1422};
    const int passes[2] = {556, 441};
    for (int i = 0; i < 4; ++i) comb_[i].assign(size_t(combs[i] + spread), 0.0f);
    for (int i = 0; i < 2; ++i) pass_[i].assign(size_t(passes[i] + spread), 0.0f);
  }
  float Run(float in) {
    float sum = 0;
    for (int i = 0; i < 4; ++i) {
      auto& d = comb_[i];
      size_t& p = cp_[i];
      float y = d[p];
      damp_[i] = y * 0.55f + damp_[i] * 0.45f;
      d[p] = in + damp_[i] * 0.82f;
      p = (p + 1) % d.size();
      sum += y;
    }
    float s = sum * 0.25f;
    for (int i = 0; i < 2; ++i) {
      auto& d = pass_[i];
      size_t& p = pp_[i];
      float b = d[p];
      d[p] = s + b * 0.5f;
      s = b - s;
      p = (p + 1) % d.size();
    }
    return s;
  }

 private:
  std::vector<float> comb_[4], pass_[2];
  size_t cp_[4] = {0, 0, 0, 0}, pp_[2] = {0, 0};
  float damp_[4] = {0, 0, 0, 0};
};

}  // namespace

bool MakeMusic(Output& out) {
  Stereo dry{Buffer(kLoop, 0.0f), Buffer(kLoop, 0.0f)};
  uint32_t seed = 1;
  for (const Chord& c : Chords()) {
    float len = c.beats * kBeatSec;
    // Pad: two detuned voices per tone, one each side.
    for (int k = 0; k < 3; ++k) {
      Note(dry, Pad(float(c.tones[k]), len, -7, seed++), c.beat, 0.055f, -0.6f);
      Note(dry, Pad(float(c.tones[k]), len, 7, seed++), c.beat, 0.055f, 0.6f);
    }
    // Bass on the first beat and softly on the third.
    Note(dry, Bass(float(c.bass), kBeatSec * 1.6f), c.beat, 0.32f, 0);
    if (c.beats >= 4) Note(dry, Bass(float(c.bass + 12), kBeatSec * 0.8f), c.beat + 2.5f, 0.14f, 0);
    // Piano: a broken chord in eighths.
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int e = 0; e < int(c.beats * 2); ++e) {
      int tone = pattern[e % 8];
      float midi = tone == 3 ? c.tones[0] + 12.0f : float(c.tones[tone]);
      float vel = e % 2 == 0 ? 0.075f : 0.05f;
      Note(dry, Piano(midi - 12, kBeatSec * 0.5f), c.beat + e * 0.5f, vel, -0.25f);
    }
  }
  for (const MelodyNote& m : kMelody) {
    Note(dry, MusicBox(float(m.midi), m.beats * kBeatSec), m.bar * 4 + m.beat, 0.16f, 0.2f);
  }
  // Shaker in eighths from the B section on, accents on the off-beats.
  for (int e = 8 * 4 * 2; e < kBars * 4 * 2; ++e) {
    Note(dry, Shaker(5000u + uint32_t(e), e % 2 ? 1.0f : 0.55f), e * 0.5f, 0.035f, 0.45f);
  }
  // Reverb over two turns; the second turn is the loop.
  Reverb revL(0), revR(23);
  Stereo wet{Buffer(kLoop), Buffer(kLoop)};
  for (int turn = 0; turn < 2; ++turn) {
    for (size_t i = 0; i < kLoop; ++i) {
      float l = revL.Run(dry.l[i] + dry.r[i] * 0.3f), r = revR.Run(dry.r[i] + dry.l[i] * 0.3f);
      if (turn == 1) {
        wet.l[i] = dry.l[i] + l * 0.3f;
        wet.r[i] = dry.r[i] + r * 0.3f;
      }
    }
  }
  float peak = std::max(Peak(wet.l), Peak(wet.r));
  float k = peak > 0 ? 0.8f / peak : 1.0f;
  for (size_t i = 0; i < kLoop; ++i) {
    wet.l[i] *= k;
    wet.r[i] *= k;
  }
  std::vector<uint8_t> ogg = EncodeOggVorbis(wet.l, wet.r, 0.35f);
  if (ogg.empty()) {
    std::fprintf(stderr, "assetgen: Vorbis encoding failed\n");
    return false;
  }
  return out.WriteFile("504/sfx/Wandering.ogg", ogg);
}

}  // namespace assetgen
