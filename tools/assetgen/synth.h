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
//   Finish    removes DC, fades both ends so nothing clicks, and scales the
//             peak to a target level below 0 dBFS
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

// Removes DC, fades in over fadeIn and out over fadeOut seconds (to exact
// zero at both ends), then scales so the peak is `peak` (linear, < 1).
void Finish(Buffer& b, float peak, float fadeIn = 0.002f, float fadeOut = 0.012f);
float Peak(const Buffer& b);

// Semitones to a frequency ratio; note number (A4 = 69) to Hz.
float Semis(float s);
float NoteHz(float midi);

}  // namespace assetgen
