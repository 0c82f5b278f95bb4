// The audio API: sounds, channels and music for application code.
//
// Every bb_audio_* function forwards to the one audio device
// (bb_audio_device, a gxtkAudio installed by the application delegate at
// game start). Sound and music paths are completed into the data folder
// with bb_data_FixDataPath first, so "sfx/001.wav" is read from
// "kavrin://data/sfx/001.wav".
//
// Ownership. A c_Sound keeps its gxtkSample alive; the device keeps a
// playing or paused sample alive on its own, so a sound dropped while it
// plays is heard to its end and collected afterwards.
//
// Values pass through unchanged: volume is a gain (1 = unchanged), rate a
// pitch factor, pan an angle in radians (0 = centre). Channels are 0..31 and
// are not checked. Failures give null or -1, never a message; without a
// device nothing loads or plays.
// Main thread only.
#pragma once

#include "devices/gxtkaudio.h"
#include "runtime/object.h"

class c_Sound : public Object {
 public:
  gc_ref<gxtkSample> m_sample;  // the loaded sample; null for an empty sound

  c_Sound* m_new(gxtkSample* sample);
  c_Sound* m_new2();
  void mark() override;
};

extern gc_ref<gxtkAudio> bb_audio_device;  // null until the delegate installs it

int bb_audio_SetAudioDevice(gxtkAudio* device);
// A new sound, or null when the file cannot be loaded.
c_Sound* bb_audio_LoadSound(String path);
// Nothing for a null sound or one without a sample; flags != 0 loops.
int bb_audio_PlaySound(c_Sound* sound, int channel, int flags);
int bb_audio_StopChannel(int channel);
int bb_audio_SetChannelVolume(int channel, float volume);
int bb_audio_SetChannelPan(int channel, float pan);
int bb_audio_SetChannelRate(int channel, float rate);
// 0, or -1 when the file cannot be loaded (nothing plays then).
int bb_audio_PlayMusic(String path, int flags);
int bb_audio_StopMusic();
int bb_audio_PauseMusic();
int bb_audio_ResumeMusic();
int bb_audio_SetMusicVolume(float volume);
