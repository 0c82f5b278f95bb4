// Sound effects: every WAV the game loads, from named synth presets.
//
//   common/096.wav     "sting"      logo and game-over banner: a bell arpeggio
//   common/098.wav     "tick"       cursor move: a soft wooden blip
//   common/099.wav     "select"     activation: a two-note chime
//   504/sfx/001.wav    "pickup"     a rising bloop
//   504/sfx/002.wav    "throw"      a whoosh
//   504/sfx/003..006   "whee-*"     a hit bear tumbling away: slide whistles
//   504/sfx/010..036   "bear-*"     bear voices (016..022 also the hug)
//   504/sfx/040..056   "hit-*"      the bump of a hit: bonks, boings, pillows
//
// Bear voices are a buzz through vowel formants with a high pitch and a
// small-throat formant shift, so they come out as squeaky, friendly little
// words ("hm?", "aww", "hee-hee") rather than growls. Every sound is
// finished with a DC blocker, a soft rise of a few milliseconds (a sharper
// start clicks), a fade to exact zero at the end and one common loudness
// (synth.h), so no effect drowns another.
#include <cmath>
#include <cstdio>

#include "game/assets.h"
#include "game/title.h"
#include "tools/assetgen/families.h"
#include "tools/assetgen/wav.h"

namespace assetgen {

namespace {

// Vowel positions for the voice source.
constexpr float A = 0, E = 1, I = 2, O = 3, U = 4, M = 5;

// ---------------------------------------------------------- bear voice --

struct Syllable {
  float dur;         // seconds
  float f0a, f0b;    // pitch at the start and end, Hz
  float va, vb;      // vowel at the start and end
  float amp = 1;
  float gap = 0.04f; // silence after it
};

struct VoicePreset {
  const char* name;
  std::vector<Syllable> syllables;
  float vibHz = 5.5f, vibSemis = 0.25f;
  float throat = 1.45f;
  float breath = 0.06f;
};

Buffer BearVoice(const VoicePreset& v, uint32_t seed) {
  Buffer b;
  float t = 0.01f;
  for (const Syllable& s : v.syllables) {
    float att = std::min(0.025f, s.dur * 0.25f), rel = std::min(0.06f, s.dur * 0.4f);
    Layer l;
    l.wave = Wave::Voice;
    l.start = t;
    // A little scoop into the note, like a small voice does.
    l.pitch = Curve{{0, s.f0a * 0.93f}, {att * 1.5f, s.f0a}, {s.dur, s.f0b}};
    l.vowel = Curve{{0, s.va}, {s.dur * 0.35f, s.va}, {s.dur, s.vb}};
    l.amp = Curve{{0, 0}, {att, s.amp}, {s.dur - rel, s.amp * 0.85f}, {s.dur, 0}};
    l.vibratoHz = v.vibHz;
    l.vibratoSemis = v.vibSemis;
    l.throat = v.throat;
    l.breath = v.breath;
    l.seed = seed++;
    Render(l, b, 1.0f);
    // A soft sine under the voice rounds it out.
    Layer body = l;
    body.wave = Wave::Sine;
    Render(body, b, 0.18f);
    t += s.dur + s.gap;
  }
  b.resize(size_t((t + 0.05f) * kSampleRate), 0.0f);
  return b;
}

const VoicePreset kVoices[SFX_VOICE_COUNT] = {
    {"bear-hm-question", {{0.32f, 330, 480, M, O}}},                                             // 10
    {"bear-oo-ah", {{0.16f, 420, 470, U, U, 0.9f}, {0.28f, 520, 440, O, A}}},                     // 11
    {"bear-mew", {{0.26f, 640, 520, I, U}}, 6.0f, 0.35f, 1.6f},                                   // 12
    {"bear-rawr", {{0.42f, 300, 240, A, O}}, 22.0f, 0.7f, 1.35f, 0.1f},                           // 13
    {"bear-hee-hee", {{0.09f, 620, 600, I, I, 1, 0.05f}, {0.09f, 590, 560, I, E, 0.9f, 0.05f},
                      {0.12f, 560, 500, I, E, 0.8f}}, 5, 0.2f, 1.55f, 0.12f},                     // 14
    {"bear-wuh", {{0.24f, 380, 520, U, A}}},                                                      // 15
    {"hug-aww", {{0.55f, 430, 330, A, U}}, 5.0f, 0.35f},                                          // 16
    {"hug-mmmh", {{0.5f, 360, 330, M, M}}, 5.5f, 0.4f, 1.4f, 0.04f},                              // 17
    {"hug-huggy", {{0.16f, 460, 520, U, U, 1, 0.03f}, {0.22f, 540, 640, I, I}}},                  // 18
    {"hug-yay", {{0.36f, 480, 660, E, I}}, 6, 0.3f},                                              // 19
    {"hug-ooh", {{0.2f, 380, 470, O, O, 1, 0}, {0.3f, 470, 400, O, U}}},                          // 20
    {"hug-nyaa", {{0.45f, 560, 470, I, A}}, 6.5f, 0.45f, 1.5f},                                   // 21
    {"hug-hehe", {{0.1f, 560, 580, E, E, 1, 0.05f}, {0.14f, 580, 520, E, E}}, 5, 0.2f, 1.5f, 0.15f},  // 22
    {"bear-boo", {{0.22f, 320, 290, U, U}}},                                                      // 23
    {"bear-hey", {{0.2f, 500, 570, A, E}}},                                                       // 24
    {"bear-uh-oh", {{0.14f, 470, 470, A, O, 1, 0.06f}, {0.22f, 390, 370, O, O}}},                 // 25
    {"bear-yawn", {{0.8f, 420, 250, A, U}}, 4.0f, 0.3f, 1.35f, 0.12f},                            // 26
    {"bear-hmph", {{0.12f, 300, 300, M, M, 0.7f, 0.08f}, {0.18f, 330, 300, M, O}}, 0, 0, 1.4f, 0.2f},  // 27
    {"bear-hup", {{0.13f, 520, 600, U, A}}},                                                      // 28
    {"bear-weee", {{0.6f, 720, 520, I, I}}, 7.0f, 0.5f, 1.55f},                                   // 29
    {"bear-purr", {{0.5f, 230, 220, M, O}}, 24.0f, 0.6f, 1.3f, 0.1f},                             // 30
    {"bear-ba-ba", {{0.12f, 450, 450, A, A, 1, 0.05f}, {0.16f, 410, 390, A, A}}},                 // 31
    {"bear-huh", {{0.26f, 370, 540, A, E}}},                                                      // 32
    {"bear-wheehoo", {{0.18f, 520, 700, I, I, 1, 0.02f}, {0.3f, 640, 420, U, U}}},                // 33
    {"bear-nom-nom", {{0.13f, 420, 400, O, M, 1, 0.05f}, {0.16f, 430, 380, O, M}}},               // 34
    {"bear-yip", {{0.1f, 760, 820, I, E}}, 0, 0, 1.65f},                                          // 35
    {"bear-oh", {{0.22f, 470, 580, O, O}}},                                                       // 36
};

// ------------------------------------------------------------ effects --

Layer Tone(Wave w, Curve pitch, Curve amp, float start = 0) {
  Layer l;
  l.wave = w;
  l.pitch = std::move(pitch);
  l.amp = std::move(amp);
  l.start = start;
  return l;
}

Layer NoiseBurst(Curve amp, FilterType f, Curve cutoff, float q, uint32_t seed, float start = 0) {
  Layer l;
  l.wave = Wave::Noise;
  l.amp = std::move(amp);
  l.filter = f;
  l.cutoff = std::move(cutoff);
  l.q = q;
  l.seed = seed;
  l.start = start;
  return l;
}

// A bell note (FM, inharmonic modulator, decaying brightness).
Layer Bell(float hz, float start, float len, float ratio = 3.5f) {
  Layer l = Tone(Wave::FM, Curve::Const(hz), Curve{{0, 0}, {0.004f, 1}, {len * 0.3f, 0.45f}, {len, 0}},
                 start);
  l.fmRatio = ratio;
  l.fmIndex = Curve{{0, 2.2f}, {len, 0.2f}};
  return l;
}

Buffer Sting() {
  Buffer b;
  const float notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) Render(Bell(NoteHz(notes[i]), 0.09f * i, 1.1f - 0.05f * i), b, 0.5f);
  Render(Bell(NoteHz(96), 0.36f, 0.9f, 2.0f), b, 0.15f);
  Render(Tone(Wave::Sine, Curve::Const(NoteHz(60)), Curve{{0, 0}, {0.02f, 0.5f}, {1.2f, 0}}), b, 0.4f);
  return b;
}

Buffer Tick() {
  Buffer b;
  Render(Tone(Wave::Sine, Curve{{0, 1100}, {0.05f, 820}}, Curve{{0, 0}, {0.003f, 1}, {0.06f, 0}}), b);
  // Dull noise: the tap of wood, without a hiss on top.
  Render(NoiseBurst(Curve{{0, 0}, {0.004f, 0.3f}, {0.02f, 0}}, FilterType::LowPass,
                    Curve::Const(2600), 1, 7),
         b);
  return b;
}

Buffer Select() {
  Buffer b;
  Render(Bell(NoteHz(79), 0, 0.35f, 2.0f), b, 0.6f);
  Render(Bell(NoteHz(86), 0.08f, 0.45f, 2.0f), b, 0.6f);
  return b;
}

Buffer Pickup() {
  Buffer b;
  Layer l = Tone(Wave::Sine, Curve{{0, 300}, {0.12f, 900}}, Curve{{0, 0}, {0.01f, 1}, {0.16f, 0}});
  Render(l, b);
  Render(Tone(Wave::Triangle, Curve{{0, 600}, {0.12f, 1800}}, Curve{{0, 0}, {0.01f, 0.2f}, {0.14f, 0}}), b);
  Render(Bell(NoteHz(91), 0.1f, 0.25f, 2.0f), b, 0.25f);
  return b;
}

Buffer Throw() {
  Buffer b;
  Render(NoiseBurst(Curve{{0, 0}, {0.08f, 0.8f}, {0.16f, 0.5f}, {0.3f, 0}}, FilterType::BandPass,
                    Curve{{0, 500}, {0.12f, 2600}, {0.3f, 900}}, 1.8f, 11),
         b);
  return b;
}

Buffer Whistle(float from, float to, float len, float vib) {
  Buffer b;
  Layer l = Tone(Wave::Sine, Curve{{0, from}, {len * 0.15f, from * 1.06f}, {len, to}},
                 Curve{{0, 0}, {0.03f, 0.9f}, {len * 0.8f, 0.7f}, {len, 0}});
  l.vibratoHz = vib;
  l.vibratoSemis = 0.5f;
  Render(l, b);
  Layer air = l;
  air.wave = Wave::Noise;
  air.filter = FilterType::BandPass;
  air.cutoff = l.pitch;
  air.q = 8;
  air.seed = 23;
  Render(air, b, 0.15f);
  return b;
}

// The bump of a hit; `kind` picks the family, `v` varies it.
Buffer Hit(int kind, float v, uint32_t seed) {
  Buffer b;
  switch (kind) {
    case 0: {  // bonk: a quick pitch drop with a soft knock
      float f = 320 + 120 * v;
      Render(Tone(Wave::Sine, Curve{{0, f * 1.8f}, {0.03f, f}, {0.18f, f * 0.6f}},
                  Curve{{0, 0}, {0.002f, 1}, {0.22f, 0}}), b);
      Render(Tone(Wave::Triangle, Curve{{0, f * 2.6f}, {0.05f, f * 1.3f}}, Curve{{0, 0}, {0.002f, 0.3f}, {0.06f, 0}}), b);
      Render(NoiseBurst(Curve{{0, 0}, {0.001f, 0.4f}, {0.03f, 0}}, FilterType::LowPass, Curve::Const(2500), 0.7f, seed), b);
      break;
    }
    case 1: {  // boing: a spring wobbling up and down
      float f = 180 + 80 * v;
      Layer l = Tone(Wave::Triangle, Curve{{0, f}, {0.08f, f * 2.2f}, {0.4f, f * 1.5f}},
                     Curve{{0, 0}, {0.004f, 1}, {0.42f, 0}});
      l.vibratoHz = 14 + 6 * v;
      l.vibratoSemis = 1.5f;
      Render(l, b);
      break;
    }
    case 2: {  // pillow "pomf": a soft low thump and a puff of air
      Render(Tone(Wave::Sine, Curve{{0, 140 + 40 * v}, {0.15f, 70}}, Curve{{0, 0}, {0.006f, 1}, {0.2f, 0}}), b);
      Render(NoiseBurst(Curve{{0, 0}, {0.01f, 0.7f}, {0.25f, 0}}, FilterType::LowPass,
                        Curve{{0, 2600 + 800 * v}, {0.25f, 300}}, 0.8f, seed), b);
      break;
    }
    case 3: {  // squeaky toy
      float f = 900 + 300 * v;
      Layer l = Tone(Wave::Square, Curve{{0, f}, {0.06f, f * 1.35f}, {0.16f, f * 0.9f}},
                     Curve{{0, 0}, {0.005f, 0.8f}, {0.18f, 0}});
      l.pulseWidth = 0.3f;
      l.filter = FilterType::BandPass;
      l.cutoff = Curve{{0, f * 1.5f}, {0.06f, f * 2}, {0.16f, f * 1.3f}};
      l.q = 2.5f;
      Render(l, b);
      Render(Tone(Wave::Sine, Curve{{0, 220}, {0.08f, 120}}, Curve{{0, 0}, {0.003f, 0.6f}, {0.1f, 0}}), b);
      break;
    }
    default: {  // woody pop
      float f = 500 + 250 * v;
      Layer l = Tone(Wave::FM, Curve{{0, f * 1.3f}, {0.02f, f}}, Curve{{0, 0}, {0.001f, 1}, {0.12f, 0}});
      l.fmRatio = 2.7f;
      l.fmIndex = Curve{{0, 2.4f}, {0.1f, 0.3f}};
      // The high sidebands of the first strike would crack like a click.
      l.filter = FilterType::LowPass;
      l.cutoff = Curve{{0, 3200}, {0.1f, 2000}};
      Render(l, b);
      Render(Tone(Wave::Sine, Curve{{0, 200}, {0.1f, 110}}, Curve{{0, 0}, {0.002f, 0.7f}, {0.14f, 0}}), b);
      break;
    }
  }
  return b;
}

// The file of a sound slot, as the game loads it.
std::string Path(int slot) {
  return QuorSoundPath(slot, std::to_string(kHuddlewickGameNumber).c_str());
}

}  // namespace

std::vector<NamedSound> RenderSounds() {
  std::vector<NamedSound> s;
  auto add = [&](std::string path, std::string name, Buffer b) {
    Finish(b);
    s.push_back({std::move(path), std::move(name), std::move(b)});
  };
  add(Path(SFX_STING), "sting", Sting());
  add(Path(SFX_MOVE), "tick", Tick());
  add(Path(SFX_SELECT), "select", Select());
  add(Path(SFX_PICK_UP), "pickup", Pickup());
  add(Path(SFX_THROW), "throw", Throw());
  const float whistles[SFX_WHEE_COUNT][4] = {
      {1500, 450, 0.6f, 7}, {1200, 380, 0.7f, 9}, {1800, 600, 0.5f, 6}, {1000, 300, 0.75f, 11}};
  for (int i = 0; i < SFX_WHEE_COUNT; ++i) {
    const float* w = whistles[i];
    add(Path(SFX_WHEE_FIRST + i), "whee-" + std::to_string(i + 1), Whistle(w[0], w[1], w[2], w[3]));
  }
  for (int i = 0; i < SFX_VOICE_COUNT; ++i) {
    add(Path(SFX_VOICE_FIRST + i), kVoices[i].name, BearVoice(kVoices[i], 100u + uint32_t(i) * 10u));
  }
  const char* hitNames[5] = {"bonk", "boing", "pomf", "squeak", "pop"};
  for (int i = 0; i < SFX_HIT_COUNT; ++i) {
    int kind = i % 5;
    float v = (i / 5) / 3.0f;
    add(Path(SFX_HIT_FIRST + i), std::string("hit-") + hitNames[kind] + "-" + std::to_string(i / 5 + 1),
        Hit(kind, v, 700u + uint32_t(i)));
  }
  return s;
}

bool MakeSounds(Output& out) {
  bool ok = true;
  for (const NamedSound& s : RenderSounds()) ok = out.WriteFile(s.path, EncodeWav(s.samples)) && ok;
  return ok;
}

}  // namespace assetgen
