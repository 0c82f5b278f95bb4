// Synth: the small synthesizer behind every sound effect and the tune.
//
// Building blocks, all mono float at 44100 Hz, deterministic (noise comes
// from seeded generators):
//   Curve     piecewise curve of (time, value) points; pitch curves are
//             interpolated on a log scale so slides sound even
//   Osc       sine, triangle, band-limited saw and square (polyBLEP), noise
//   Svf       state-variable filter (low, band, high pass) whose cutoff may
//             move every sample
//   Layer     one voice: a waveform (or FM pair, or a formant "voice"
//             source), a pitch curve with vibrato, an amplitude curve and a
//             filter with a cutoff curve; Render adds it into a buffer
//   Finish    removes DC, gives the onset a soft rise and the end a fade so
//             nothing clicks, and levels every effect to one loudness with
//             its peak below 0 dBFS
// The formant source (Wave::Voice) is a buzz through three band-pass
// filters whose centres follow a vowel curve; with a high pitch and the
// formants raised by a small-throat factor it gives the bears their voices.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;
using Buffer = std::vector<float>;

class Curve {
 public:
  Curve() = default;
  Curve(std::initializer_list<std::pair<float, float>> points) : pts_(points) {}
  static Curve Const(float v) { return Curve{{0.0f, v}}; }
  Curve& Add(float t, float v) {
    pts_.emplace_back(t, v);
    return *this;
  }
  float At(float t) const;     // linear between points, held at the ends
  float AtLog(float t) const;  // interpolated on log2 (values > 0)
  float End() const { return pts_.empty() ? 0.0f : pts_.back().first; }
  bool Empty() const { return pts_.empty(); }

 private:
  std::vector<std::pair<float, float>> pts_;
};

enum class Wave { Sine, Triangle, Saw, Square, Noise, FM, Voice };
enum class FilterType { None, LowPass, BandPass, HighPass };

struct Svf {
  float ic1 = 0, ic2 = 0;
  // One sample; returns low, band and high outputs through the pointers.
  void Run(float in, float cutoffHz, float q, float* low, float* band, float* high);
};

struct Layer {
  Wave wave = Wave::Sine;
  Curve pitch = Curve::Const(440);   // Hz
  Curve amp = Curve::Const(1);       // linear gain over time
  float start = 0;                   // seconds into the buffer
  float vibratoHz = 0, vibratoSemis = 0;
  float pulseWidth = 0.5f;           // Square
  // FM: carrier at pitch, modulator at pitch * fmRatio, index over time.
  float fmRatio = 1;
  Curve fmIndex = Curve::Const(0);
  // Voice: vowel position over time (0 a, 1 e, 2 i, 3 o, 4 u, 5 m-hum),
  // formants multiplied by `throat` (1 adult, 1.4 small and cute).
  Curve vowel = Curve::Const(0);
  float throat = 1.4f;
  float breath = 0.05f;              // noise mixed into the voice source
  FilterType filter = FilterType::None;
  Curve cutoff = Curve::Const(2000); // Hz
  float q = 0.7f;
  uint32_t seed = 1;                 // noise
  float pan = 0;                     // -1 left .. 1 right (stereo renders)
};

// Length in seconds that a layer covers (its amp curve's end).
float LayerLength(const Layer& l);
// Adds the layer into `out` (grown as needed), times gain.
void Render(const Layer& l, Buffer& out, float gain = 1.0f);

// Every effect's onset rises over at least this long, however sharp its
// layers start: a faster rise sprays a broadband click up to the top of the
// spectrum. Still quick enough to keep a bonk's punch.
constexpr float kEffectAttack = 0.005f;   // seconds, raised-cosine rise
constexpr float kEffectRelease = 0.012f;  // seconds, fade to exact zero at the end
// Effects are levelled to one loudness, the RMS of their loudest 100 ms
// (shorter sounds counted over 100 ms, as the ear integrates them), with
// the peak held below kEffectPeak.
constexpr float kEffectWindow = 0.1f;     // seconds
constexpr float kEffectLoudness = 0.28f;  // linear RMS, about -11 dBFS
constexpr float kEffectPeak = 0.93f;      // linear, about -0.6 dBFS

// Removes DC, shapes the onset (kEffectAttack) and the end (kEffectRelease)
// to exact zero, then scales to kEffectLoudness, or less where the peak
// would pass kEffectPeak.
void Finish(Buffer& b);
float Peak(const Buffer& b);
// RMS of the loudest kEffectWindow of the buffer (hop of a tenth of it).
float Loudness(const Buffer& b);

// Semitones to a frequency ratio; note number (A4 = 69) to Hz.
float Semis(float s);
float NoteHz(float midi);

}  // namespace assetgen
