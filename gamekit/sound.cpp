// Sound effects by number and music by name.
#include "gamekit/sound.h"

#include <string>

#include "framework/math.h"
#include "framework/random.h"
#include "gamekit/assets.h"
#include "gamekit/quor.h"
#include "runtime/gc.h"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

Array<c_Sound*> bb_quor_QUOR_SFX;
int bb_quor_QUOR_LChan;
String bb_quor_QUOR_LastTune;
int bb_quor_QUOR_MusicPlaying;

static void Init() {
  bb_quor_QUOR_SFX = Array<c_Sound*>(SFX_SLOTS);
  bb_quor_QUOR_LChan = 0;
  bb_quor_QUOR_LastTune = String();
  bb_quor_QUOR_MusicPlaying = TUNE_STOPPED;
}

static void Roots() { gc_mark_q(bb_quor_QUOR_SFX); }

BB_MODULE(quor_sound, BB_LAYER_GAMEKIT, Init, Roots);

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// Clamps a volume setting (0..10) in place and returns it.
static int RepairSetting(int entry) {
  int& v = bb_quor_QUOR_Set[entry];
  if (v < 0) v = 0;
  if (v > 10) v = 10;
  return v;
}

static String EffectPath(int slot) {
  const std::string title = String(bb_quor_QUOR_GameNum).ToUtf8();
  return String(QuorSoundPath(slot, title.c_str()).c_str());
}

// ---------------------------------------------------------------------------
// Effects
// ---------------------------------------------------------------------------

int bb_quor_LoadSFX(int slot) {
  if (slot < 0 || slot >= SFX_SLOTS) return 0;
  bb_quor_QUOR_SFX[slot] = nullptr;
  bb_quor_QUOR_SFX[slot] = bb_audio_LoadSound(EffectPath(slot));
  return 0;
}

int bb_quor_PlaySFX(int slot, float pitch, float volume, float pan) {
  float rate = pitch;
  if (pitch == SFX_RANDOM_PITCH) {
    // The draw happens for every slot so the generator's sequence does not
    // depend on which sounds play.
    float r = bb_random_Rnd2(0.7f, 1.3f);
    rate = slot > SFX_FIXED_PITCH_ABOVE ? 1.0f : r;
  }
  rate = bb_math_Clamp2(rate, 0.4f, 3.0f);
  volume = bb_math_Clamp2(volume, 0, 0.99f);
  pan = bb_math_Clamp2(pan, -1, 1);
  const int setting = RepairSetting(SET_SFX_VOLUME);

  if (slot < 0 || slot >= SFX_SLOTS || !bb_quor_QUOR_SFX[slot]) return 0;
  const int channel = (bb_quor_QUOR_LChan + 1) % SFX_CHANNELS;
  bb_quor_QUOR_LChan = channel;
  bb_audio_StopChannel(channel);  // cuts off whatever still plays there
  bb_audio_PlaySound(bb_quor_QUOR_SFX[slot], channel, 0);
  bb_audio_SetChannelRate(channel, rate);
  bb_audio_SetChannelVolume(channel, volume * (static_cast<float>(setting) * 0.1f));
  bb_audio_SetChannelPan(channel, pan);
  return 0;
}

// ---------------------------------------------------------------------------
// Tunes
// ---------------------------------------------------------------------------

int bb_quor_UpdateMusicVolume() {
  const int setting = RepairSetting(SET_MUSIC_VOLUME);
  bb_audio_SetMusicVolume(static_cast<float>(setting) * 0.0999f);
  return 0;
}

int bb_quor_PlayTune(const String& name, int flags) {
  String tune = name;
  if (tune == String("-1")) {
    // "-1" restarts the last tune; before any tune it does nothing (it is
    // never taken for a file named "-1").
    if (bb_quor_QUOR_LastTune.Length() == 0) return 0;
    tune = bb_quor_QUOR_LastTune;
  }
  if (tune.Length() == 0) return 0;
  bb_quor_QUOR_LastTune = tune;
  if (bb_quor_QUOR_MusicPlaying != TUNE_STOPPED) {
    bb_audio_StopMusic();
    bb_quor_QUOR_MusicPlaying = TUNE_STOPPED;
  }
  // A tune that cannot be loaded plays nothing but still counts as playing.
  bb_audio_PlayMusic(String(bb_quor_QUOR_GameNum) + String("/sfx/") + tune + String(".ogg"), flags);
  bb_quor_QUOR_MusicPlaying = TUNE_PLAYING;
  bb_quor_UpdateMusicVolume();
  return 0;
}

int bb_quor_PauseTune() {
  if (bb_quor_QUOR_MusicPlaying == TUNE_PLAYING) {
    bb_quor_QUOR_MusicPlaying = TUNE_PAUSED;
    bb_audio_PauseMusic();
  }
  return 0;
}

int bb_quor_ResumeTune() {
  if (bb_quor_QUOR_MusicPlaying == TUNE_PAUSED) {
    bb_quor_QUOR_MusicPlaying = TUNE_PLAYING;
    bb_audio_ResumeMusic();
  }
  return 0;
}

int bb_quor_StopTune() {
  bb_audio_StopMusic();
  bb_quor_QUOR_MusicPlaying = TUNE_STOPPED;
  return 0;
}
