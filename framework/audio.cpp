// The audio API: c_Sound and the bb_audio_* functions over the device.
#include "framework/audio.h"

#include "host/data.h"

// The one device that every function below forwards to; it stays null until
// bb_audio_SetAudioDevice installs one, and each function checks it first.
gc_ref<gxtkAudio> bb_audio_device;

namespace {

// Clearing the device at module setup makes every function a no-op until a device is installed.
void Init() { bb_audio_device = nullptr; }

// Reported as a root so that the collector keeps the installed device while this global refers to
// it.
void Roots() { gc_mark_q(bb_audio_device.get()); }

}  // namespace

BB_MODULE(audio, BB_LAYER_FRAMEWORK, Init, Roots);

// ---------------------------------------------------------------------------
// c_Sound
// ---------------------------------------------------------------------------

c_Sound* c_Sound::m_new(gxtkSample* sample) {
  m_sample = sample;
  return this;
}

c_Sound* c_Sound::m_new2() { return this; }

void c_Sound::mark() {
  Object::mark();
  // Marking the sample keeps it alive for as long as the sound is reachable.
  gc_mark_q(m_sample.get());
}

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Before a device is installed (tools and tests that never start the game)
// every function does nothing: no sound loads and no music plays.

int bb_audio_SetAudioDevice(gxtkAudio* device) {
  bb_audio_device = device;
  return 0;
}

c_Sound* bb_audio_LoadSound(String path) {
  // Without a device the result is null, the same as for a file that fails to load.
  if (!bb_audio_device) return nullptr;
  gxtkSample* sample = bb_audio_device->LoadSample(bb_data_FixDataPath(path));
  if (!sample) return nullptr;
  // A sound is created only once a sample exists, so a sound from this function never has a null
  // sample.
  return (new c_Sound())->m_new(sample);
}

int bb_audio_PlaySound(c_Sound* sound, int channel, int flags) {
  // A missing device, a null sound, or an empty sound made by m_new2 plays nothing.
  if (bb_audio_device && sound && sound->m_sample)
    bb_audio_device->PlaySample(sound->m_sample, channel, flags);
  return 0;
}

int bb_audio_StopChannel(int channel) {
  if (bb_audio_device) bb_audio_device->StopChannel(channel);
  return 0;
}

int bb_audio_SetChannelVolume(int channel, float volume) {
  if (bb_audio_device) bb_audio_device->SetVolume(channel, volume);
  return 0;
}

int bb_audio_SetChannelPan(int channel, float pan) {
  if (bb_audio_device) bb_audio_device->SetPan(channel, pan);
  return 0;
}

int bb_audio_SetChannelRate(int channel, float rate) {
  if (bb_audio_device) bb_audio_device->SetRate(channel, rate);
  return 0;
}

int bb_audio_PlayMusic(String path, int flags) {
  // Returns -1 without a device; otherwise the device's own result is passed back unchanged.
  if (!bb_audio_device) return -1;
  return bb_audio_device->PlayMusic(bb_data_FixDataPath(path), flags);
}

int bb_audio_StopMusic() {
  if (bb_audio_device) bb_audio_device->StopMusic();
  return 0;
}

int bb_audio_PauseMusic() {
  if (bb_audio_device) bb_audio_device->PauseMusic();
  return 0;
}

int bb_audio_ResumeMusic() {
  if (bb_audio_device) bb_audio_device->ResumeMusic();
  return 0;
}

int bb_audio_SetMusicVolume(float volume) {
  if (bb_audio_device) bb_audio_device->SetMusicVolume(volume);
  return 0;
}
