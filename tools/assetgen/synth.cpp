// Synth; see synth.h.
#include "tools/assetgen/synth.h"

#include <algorithm>
#include <cmath>

#include "tools/assetgen/noise.h"

namespace assetgen {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// polyBLEP residual for band-limited steps; t is the phase, dt the step.
float Blep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

// Formant frequencies (F1, F2, F3) of the vowels a e i o u and a hum.
const float kVowels[6][3] = {{800, 1150, 2800}, {500, 1750, 2600}, {320, 2300, 3000},
                             {520, 880, 2500},  {330, 800, 2300},  {260, 1200, 2500}};
const float kFormantGain[3] = {1.0f, 0.55f, 0.25f};

}  // namespace

// The value at t between the two points around it, blended by `blend`;
// the end values hold outside the points.
template <class Blend>
static float Interpolate(const std::vector<std::pair<float, float>>& pts, float t, Blend blend) {
  // An empty curve gives 0; the scan picks the first point at or after t, and two points at the
  // same time (zero span) give the later value.
  if (pts.empty()) return 0;
  if (t <= pts.front().first) return pts.front().second;
  for (size_t i = 1; i < pts.size(); ++i) {
    if (t <= pts[i].first) {
      const auto& a = pts[i - 1];
      const auto& b = pts[i];
      float span = b.first - a.first;
      float f = span > 0 ? (t - a.first) / span : 1.0f;
      return blend(a.second, b.second, f);
    }
  }
  return pts.back().second;
}

float Curve::At(float t) const {
  return Interpolate(pts_, t, [](float a, float b, float f) { return a + (b - a) * f; });
}

float Curve::AtLog(float t) const {
  // Geometric blend, so values must be positive: 300 to 900 Hz at the midpoint gives 300·√3 ≈ 520
  // Hz rather than 600.
  return Interpolate(pts_, t, [](float a, float b, float f) { return a * std::pow(b / a, f); });
}

// Coefficients are recomputed on every sample so the cutoff can move; `ic1`/`ic2` carry state
// between calls, so each signal path needs its own `Svf`.
void Svf::Run(float in, float cutoffHz, float q, float* low, float* band, float* high) {
  // Cutoff is clamped to 20 Hz..19845 Hz (0.45 × 44100) and q floored at 0.05, so k is at most 20.
  float fc = std::clamp(cutoffHz, 20.0f, kSampleRate * 0.45f);
  float g = float(std::tan(3.141592653589793 * fc / kSampleRate));
  float k = 1.0f / std::max(q, 0.05f);
  float a1 = 1.0f / (1.0f + g * (g + k));
  float a2 = g * a1, a3 = g * a2;
  float v3 = in - ic2;
  float v1 = a1 * ic1 + a2 * v3;
  float v2 = ic2 + a2 * ic1 + a3 * v3;
  ic1 = 2 * v1 - ic1;
  ic2 = 2 * v2 - ic2;
  if (low) *low = v2;
  if (band) *band = v1;
  if (high) *high = in - k * v1 - v2;
}

float LayerLength(const Layer& l) { return l.amp.End(); }

void Render(const Layer& l, Buffer& out, float gain) {
  const float len = LayerLength(l);
  const size_t first = size_t(std::lround(l.start * kSampleRate));
  // One sample past the amp curve's end: start 0.09 s, length 1.1 s gives first 3969 and n 48511;
  // growth zero-fills and keeps existing samples, so layers mix by addition.
  const size_t n = size_t(std::ceil(len * kSampleRate)) + 1;
  if (out.size() < first + n) out.resize(first + n, 0.0f);
  // A fresh generator from the layer's seed makes each render of the same layer identical.
  Rng rng(l.seed);
  Svf filt, f1, f2, f3;
  double phase = 0, modPhase = 0, vibPhase = 0;
  float tilt = 0;  // one-pole low pass shaping the voice buzz
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / kSampleRate;
    float hz = l.pitch.AtLog(t);
    if (l.vibratoSemis > 0) {
      vibPhase += l.vibratoHz / kSampleRate;
      hz *= Semis(l.vibratoSemis * float(std::sin(kTwoPi * vibPhase)));
    }
    // Capping the step below half a cycle keeps Blep's two windows, t < dt and t > 1 - dt, from
    // overlapping.
    float dt = std::min(hz / kSampleRate, 0.45f);
    float p = float(phase);
    float s = 0;
    switch (l.wave) {
      case Wave::Sine:
        s = float(std::sin(kTwoPi * phase));
        break;
      case Wave::Triangle:
        s = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        break;
      case Wave::Saw:
        s = 2.0f * p - 1.0f - Blep(p, dt);
        break;
      case Wave::Square: {
        float pw = l.pulseWidth;
        // The rising edge at phase 0 and the falling edge at `pw` each get a residual; the second
        // phase is shifted so that edge sits at 0.
        s = (p < pw ? 1.0f : -1.0f) + Blep(p, dt) - Blep(float(std::fmod(p - pw + 1.0f, 1.0f)), dt);
        break;
      }
      case Wave::Noise:
        s = rng.Uniform() * 2.0f - 1.0f;
        break;
      case Wave::FM: {
        float idx = l.fmIndex.At(t);
        s = float(std::sin(kTwoPi * phase + idx * std::sin(kTwoPi * modPhase)));
        modPhase += double(hz) * l.fmRatio / kSampleRate;
        modPhase -= std::floor(modPhase);
        break;
      }
      case Wave::Voice: {
        float buzz = 2.0f * p - 1.0f - Blep(p, dt);
        // One-pole low pass (coefficient 0.35) softening the saw buzz before breath noise is mixed
        // in.
        tilt += 0.35f * (buzz - tilt);
        float src = tilt + l.breath * (rng.Uniform() * 2.0f - 1.0f);
        float v = std::clamp(l.vowel.At(t), 0.0f, 5.0f);
        // Capping at 4 keeps v0 + 1 inside the table: v = 5 gives v0 4, vf 1, the hum row; v = 2.5
        // blends i and o halfway.
        int v0 = std::min(int(v), 4);
        float vf = v - v0;
        Svf* fs[3] = {&f1, &f2, &f3};
        float sum = 0;
        for (int k = 0; k < 3; ++k) {
          float fc = (kVowels[v0][k] * (1 - vf) + kVowels[v0 + 1][k] * vf) * l.throat;
          float band;
          // Q rises 6, 8, 10 from F1 to F3, each formant keeping its own filter state.
          fs[k]->Run(src, fc, 6.0f + 2.0f * k, nullptr, &band, nullptr);
          sum += band * kFormantGain[k];
        }
        s = sum * 1.6f;
        break;
      }
    }
    phase += dt;
    phase -= std::floor(phase);
    if (l.filter != FilterType::None) {
      float lo, bd, hi;
      filt.Run(s, l.cutoff.AtLog(t), l.q, &lo, &bd, &hi);
      s = l.filter == FilterType::LowPass ? lo : l.filter == FilterType::BandPass ? bd : hi;
    }
    // Amplitude is read at the same t as pitch, and the sample is added, never overwritten.
    out[first + i] += s * l.amp.At(t) * gain;
  }
}

float Peak(const Buffer& b) {
  float p = 0;
  for (float v : b) p = std::max(p, std::fabs(v));
  return p;
}

void Finish(Buffer& b) {
  if (b.empty()) return;
  // DC blocker (first-order high pass near 15 Hz).
  float x1 = 0, y1 = 0;
  const float r = 0.9979f;
  for (float& v : b) {
    // y = x - x1 + r·y1, a first-order high pass removing DC offset.
    float y = v - x1 + r * y1;
    x1 = v;
    y1 = y;
    v = y;
  }
  // At 44100 Hz the rise covers 221 samples and the fade 530, both cut to the buffer size; the
  // final sample is multiplied by 0.
  size_t in = std::min(b.size(), size_t(kEffectAttack * kSampleRate) + 1);
  size_t out = std::min(b.size(), size_t(kEffectRelease * kSampleRate) + 1);
  for (size_t i = 0; i < in; ++i) b[i] *= 0.5f - 0.5f * std::cos(float(M_PI) * float(i) / in);
  for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= float(i) / out;
  float loud = Loudness(b), p = Peak(b);
  if (loud > 0) {
    // Loudness 0.1 and peak 0.5 give min(2.8, 1.86) = 1.86, so the peak limit wins; a silent
    // buffer is left unscaled.
    float k = std::min(kEffectLoudness / loud, kEffectPeak / p);
    for (float& v : b) v *= k;
  }
}

float Loudness(const Buffer& b) {
  const size_t window = size_t(kEffectWindow * kSampleRate), hop = window / 10;
  double best = 0;
  // Window 4410 samples, hop 441; the a == 0 case runs once even when the buffer is shorter, and
  // dividing by the full window counts the missing part as silence.
  for (size_t a = 0; a == 0 || a + window <= b.size(); a += hop) {
    double sum = 0;
    for (size_t i = a; i < a + window && i < b.size(); ++i) sum += double(b[i]) * b[i];
    best = std::max(best, sum);
  }
  return float(std::sqrt(best / window));
}

float Semis(float s) { return std::pow(2.0f, s / 12.0f); }

// Note 72 gives 440 · 2^(3/12) ≈ 523.25 Hz.
float NoteHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

}  // namespace assetgen
