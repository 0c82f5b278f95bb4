// Sound effects by number and music by name.
//
// Effects live in 100 numbered slots whose file names follow from the slot
// number, and play round-robin on the 32 sound channels with the player's
// effects volume and, by default, a slightly random pitch. Tunes are whole
// Ogg Vorbis files played on the music channel at the player's music
// volume; the last tune's name is kept so "-1" can restart it.
//
// Files: an effect's follows from its slot (QuorSoundPath, gamekit/assets.h:
// "common/0nn.wav" for slots 70..99, "<game number>/sfx/0nn.wav" below);
// tune t is "<game number>/sfx/" + t + ".ogg".
// A missing file leaves its slot null; playing it does nothing.
//
// Tune state: 0 stopped -> PlayTune -> 1 playing <-> 2 paused (PauseTune,
// ResumeTune); StopTune or a new tune -> 0 (then 1 for the new one). A tune
// that ends by itself leaves the state at 1.
//
// Main thread only.
#pragma once

#include "framework/audio.h"
#include "runtime/array.h"
#include "runtime/string.h"

constexpr int SFX_SLOTS = 100;
constexpr int SFX_CHANNELS = 32;           // effects cycle through device channels 0..31
constexpr int SFX_FIXED_PITCH_ABOVE = 90;  // slots above 90 play at rate 1 when pitch is -1
constexpr float SFX_RANDOM_PITCH = -1;     // bb_quor_PlaySFX's pitch: random 0.7..1.3

enum QuorTuneState {  // bb_quor_QUOR_MusicPlaying
  TUNE_STOPPED = 0,
  TUNE_PLAYING = 1,
  TUNE_PAUSED = 2,
};

extern Array<c_Sound*> bb_quor_QUOR_SFX;  // effect slots 0..99; null when empty
extern int bb_quor_QUOR_LChan;            // channel of the last effect (starts 0: first effect uses 1)
extern String bb_quor_QUOR_LastTune;      // name of the last tune started
extern int bb_quor_QUOR_MusicPlaying;     // TUNE_STOPPED, TUNE_PLAYING or TUNE_PAUSED

// Loads the slot's file (null when it cannot be loaded); slots 0..99.
int bb_quor_LoadSFX(int slot);
// Plays the slot on the next channel. Pitch -1: random 0.7..1.3 (one draw of
// the shared generator, always), or exactly 1 for slots above 90; the rate
// is clamped to 0.4..3, volume to 0..0.99, pan to -1..1 (radians). Gain is
// volume * settings entry 1 / 10; entry 1 is clamped to 0..10 in place.
int bb_quor_PlaySFX(int slot, float pitch = SFX_RANDOM_PITCH, float volume = 0.99f, float pan = 0);
// Starts a tune (flags != 0 loops); "-1" restarts the last one; "" nothing.
int bb_quor_PlayTune(const String& name, int flags);
int bb_quor_PauseTune();   // only while playing
int bb_quor_ResumeTune();  // only while paused
int bb_quor_StopTune();    // always stops; state 0

// Music volume from settings entry 0: clamped to 0..10 in place, then the
// device's music volume := entry * 0.0999. Used by PlayTune and by the game
// flow's per-frame work.
int bb_quor_UpdateMusicVolume();
