// The audio device on OpenAL.
//
// See gxtkaudio.h for ownership and limits. Every OpenAL call here may run
// without a context (no sound device): such calls fail silently, queries
// leave their output untouched, and the channels never leave state 0.
#include "devices/gxtkaudio.h"


#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "host/glfwgame.h"
#include "runtime/debug.h"

// ---------------------------------------------------------------------------
// Discarded buffers
// ---------------------------------------------------------------------------

namespace {

std::vector<ALuint> discarded;  // buffer names waiting to be deleted

void QueueDiscard(ALuint buffer) {
  if (buffer) discarded.push_back(buffer);
}

// The source's AL_SOURCE_STATE, or 0 when OpenAL cannot answer (no
// context, no source).
ALint SourceState(ALuint source) {
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state;
}

}  // namespace

void FlushDiscarded() {
  if (discarded.empty()) return;
  gxtkAudio* audio = gxtkAudio::audio;
  if (audio) {
    // A stopped source still holds its last buffer; let go of it. Channels
    // the game stopped (state 0) are included, so a buffer discarded after
    // StopChannel is freed now rather than when the channel plays again.
    for (gxtkChannel& chan : audio->channels) {
      if (chan.source && SourceState(chan.source) == AL_STOPPED) {
        alSourcei(chan.source, AL_BUFFER, 0);
      }
    }
  }
  std::vector<ALuint> kept;
  for (ALuint name : discarded) {
    alGetError();
    alDeleteBuffers(1, &name);
    if (alGetError() != AL_NO_ERROR) kept.push_back(name);  // still attached: next flush
  }
  discarded.swap(kept);
}

int gxtkDiscardedCount() { return static_cast<int>(discarded.size()); }

// ---------------------------------------------------------------------------
// gxtkSample
// ---------------------------------------------------------------------------

gxtkSample::gxtkSample() : buffer(0) {}

gxtkSample::gxtkSample(ALuint buf) : buffer(buf) {}

gxtkSample::~gxtkSample() { QueueDiscard(buffer); }

void gxtkSample::SetBuffer(ALuint buf) { buffer = buf; }

int gxtkSample::Discard() {
  QueueDiscard(buffer);
  buffer = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// gxtkChannel
// ---------------------------------------------------------------------------

ALuint gxtkChannel::AL_Source() {
  if (source) return source;
  alGetError();
  alGenSources(1, &source);
  if (alGetError() == AL_NO_ERROR && source) return source;
  // OpenAL has no more: borrow from the first stopped sound channel.
  // Playing and paused channels keep theirs; music is never robbed.
  source = 0;
  gxtkAudio* audio = gxtkAudio::audio;
  if (!audio) return 0;
  for (int i = 0; i < GXTK_SOUND_CHANNELS; ++i) {
    gxtkChannel& other = audio->channels[i];
    if (&other == this || !other.source) continue;
    if (audio->ChannelState(i) != GXTK_STOPPED) continue;
    source = other.source;
    other.source = 0;
    break;
  }
  return source;
}

// ---------------------------------------------------------------------------
// gxtkAudio
// ---------------------------------------------------------------------------

gxtkAudio* gxtkAudio::audio = nullptr;

namespace {

std::thread::id openerThread;  // the main thread, which opened the device

// The device lives as long as the process; at a normal exit it is closed,
// or OpenAL complains on stderr that it was not. Only from the thread that
// opened it: an exit from another thread (or from a fault inside OpenAL's
// own threads) leaves it alone rather than risk waiting on them.
void CloseAtExit() {
  gxtkAudio* audio = gxtkAudio::audio;
  if (!audio || !audio->device || std::this_thread::get_id() != openerThread) return;
  alcMakeContextCurrent(nullptr);
  if (audio->context) alcDestroyContext(audio->context);
  alcCloseDevice(audio->device);
  audio->context = nullptr;
  audio->device = nullptr;
}

}  // namespace

gxtkAudio::gxtkAudio() : device(nullptr), context(nullptr) {
  audio = this;
  device = alcOpenDevice(nullptr);
  if (!device) device = alcOpenDevice("Generic Hardware");
  if (!device) device = alcOpenDevice("Generic Software");
  if (!device) {
    bbPrint("OpenAl error: alcOpenDevice failed");
  } else if (!(context = alcCreateContext(device, nullptr))) {
    bbPrint("OpenAl error: alcCreateContext failed");
  } else if (!alcMakeContextCurrent(context)) {
    bbPrint("OpenAl error: alcMakeContextCurrent failed");
  }
  static bool closer = false;
  if (device && !closer) {
    openerThread = std::this_thread::get_id();
    atexit(CloseAtExit);
    closer = true;
  }
  // Positions give a direction only, never attenuation.
  alDistanceModel(AL_NONE);
  for (gxtkChannel& chan : channels) {
    chan.source = 0;
    chan.sample = nullptr;
    chan.flags = 0;
    chan.state = GXTK_STOPPED;
  }
  channels[GXTK_MUSIC_CHANNEL].AL_Source();
}

void gxtkAudio::mark() {
  Object::mark();
  for (gxtkChannel& chan : channels) {
    // A sound that ended on its own stops here: its sample may be collected
    // and its buffer detached later, which puts the source back to
    // AL_INITIAL, so the channel must not count as playing again.
    if (chan.state != GXTK_STOPPED && SourceState(chan.source) == AL_STOPPED) {
      chan.state = GXTK_STOPPED;
    }
    if (chan.state != GXTK_STOPPED) gc_mark_q(chan.sample.get());
  }
}

int gxtkAudio::Suspend() {
  for (gxtkChannel& chan : channels) {
    if (chan.state == GXTK_PLAYING && SourceState(chan.source) == AL_PLAYING) {
      alSourcePause(chan.source);
    }
  }
  return 0;
}

int gxtkAudio::Resume() {
  for (gxtkChannel& chan : channels) {
    if (chan.state == GXTK_PLAYING && SourceState(chan.source) == AL_PAUSED) {
      alSourcePlay(chan.source);
    }
  }
  return 0;
}

gxtkSample* gxtkAudio::LoadSample(String path) {
  FlushDiscarded();
  gxtkSample* sample = new gxtkSample();
  if (!LoadSample__UNSAFE__(sample, path)) return nullptr;
  return sample;
}

bool gxtkAudio::LoadSample__UNSAFE__(gxtkSample* sample, String path) {
  BBGlfwGame* host = BBGlfwGame::_glfwGame;
  if (!host) return false;
  int length = 0, chans = 0, bytes = 0, rate = 0;
  unsigned char* data = host->LoadAudioData(path, &length, &chans, &bytes, &rate);
  if (!data) return false;

  ALenum format = 0;  // OpenAL rejects it: the sample stays silent
  if (bytes == 1 && chans == 1) format = AL_FORMAT_MONO8;
  if (bytes == 1 && chans == 2) format = AL_FORMAT_STEREO8;
  if (bytes == 2 && chans == 1) format = AL_FORMAT_MONO16;
  if (bytes == 2 && chans == 2) format = AL_FORMAT_STEREO16;
  long long size = static_cast<long long>(length) * chans * bytes;

  ALuint buf = 0;
  alGenBuffers(1, &buf);
  alBufferData(buf, format, data, static_cast<ALsizei>(size), rate);
  free(data);
  sample->SetBuffer(buf);
  return true;
}

int gxtkAudio::PlaySample(gxtkSample* sample, int channel, int flags) {
  FlushDiscarded();
  gxtkChannel& chan = channels[channel];
  ALuint source = chan.AL_Source();
  if (!source) return -1;
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(sample->buffer));
  alSourcei(source, AL_LOOPING, flags ? AL_TRUE : AL_FALSE);
  alSourcePlay(source);
  chan.sample = sample;
  chan.state = GXTK_PLAYING;
  chan.flags = flags;
  return 0;
}

int gxtkAudio::StopChannel(int channel) {
  gxtkChannel& chan = channels[channel];
  if (chan.state != GXTK_STOPPED) {
    alSourceStop(chan.source);
    chan.state = GXTK_STOPPED;
  }
  return 0;
}

int gxtkAudio::PauseChannel(int channel) {
  gxtkChannel& chan = channels[channel];
  if (chan.state == GXTK_PLAYING) {
    if (SourceState(chan.source) == AL_STOPPED) {
      chan.state = GXTK_STOPPED;  // it ended on its own
    } else {
      alSourcePause(chan.source);
      chan.state = GXTK_PAUSED;
    }
  }
  return 0;
}

int gxtkAudio::ResumeChannel(int channel) {
  gxtkChannel& chan = channels[channel];
  if (chan.state == GXTK_PAUSED) {
    alSourcePlay(chan.source);
    chan.state = GXTK_PLAYING;
  }
  return 0;
}

int gxtkAudio::ChannelState(int channel) {
  gxtkChannel& chan = channels[channel];
  if (chan.state == GXTK_PLAYING && SourceState(chan.source) == AL_STOPPED) {
    chan.state = GXTK_STOPPED;
  }
  return chan.state;
}

int gxtkAudio::SetVolume(int channel, float volume) {
  alSourcef(channels[channel].AL_Source(), AL_GAIN, volume);
  return 0;
}

int gxtkAudio::SetPan(int channel, float pan) {
  alSource3f(channels[channel].AL_Source(), AL_POSITION, sinf(pan), 0, -cosf(pan));
  return 0;
}

int gxtkAudio::SetRate(int channel, float rate) {
  alSourcef(channels[channel].AL_Source(), AL_PITCH, rate);
  return 0;
}

int gxtkAudio::PlayMusic(String path, int flags) {
  StopMusic();
  gxtkSample* music = LoadSample(path);
  if (!music) return -1;
  PlaySample(music, GXTK_MUSIC_CHANNEL, flags);
  return 0;
}

int gxtkAudio::StopMusic() { return StopChannel(GXTK_MUSIC_CHANNEL); }

int gxtkAudio::PauseMusic() { return PauseChannel(GXTK_MUSIC_CHANNEL); }

int gxtkAudio::ResumeMusic() { return ResumeChannel(GXTK_MUSIC_CHANNEL); }

int gxtkAudio::MusicState() { return ChannelState(GXTK_MUSIC_CHANNEL); }

int gxtkAudio::SetMusicVolume(float volume) { return SetVolume(GXTK_MUSIC_CHANNEL, volume); }
