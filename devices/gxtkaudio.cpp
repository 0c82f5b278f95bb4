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

#include "codec/readers.h"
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
      // A stream that ran dry keeps its queue for the next refill.
      if (&chan == &audio->channels[GXTK_MUSIC_CHANNEL] && audio->music.decoder) continue;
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

// A device collected while its tune streams (a test's session ending) must
// not keep the tune's file and decoder.
gxtkAudio::~gxtkAudio() {
  EndMusicStream();
  if (audio == this) audio = nullptr;
}

void gxtkAudio::mark() {
  Object::mark();
  for (gxtkChannel& chan : channels) {
    // A streamed tune has no sample, and a stopped source may only have run
    // dry: UpdateMusic decides when it ended.
    if (&chan == &channels[GXTK_MUSIC_CHANNEL] && music.decoder) continue;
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
  if (channel == GXTK_MUSIC_CHANNEL) EndMusicStream();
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
  if (channel == GXTK_MUSIC_CHANNEL) UpdateMusic();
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
  if (channel == GXTK_MUSIC_CHANNEL) UpdateMusic();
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

// ---------------------------------------------------------------------------
// Music
// ---------------------------------------------------------------------------

int gxtkAudio::PlayMusic(String path, int flags) {
  StopMusic();
  if (!path.ToLower().EndsWith(".ogg")) {
    gxtkSample* whole = LoadSample(path);
    if (!whole) return -1;
    PlaySample(whole, GXTK_MUSIC_CHANNEL, flags);
    return 0;
  }
  BBGlfwGame* host = BBGlfwGame::_glfwGame;
  FILE* f = host ? host->OpenFile(path, "rb") : nullptr;
  int chans = 0, rate = 0;
  OggStream* decoder = f ? OpenOggStream(f, &chans, &rate) : nullptr;
  if (!decoder) {
    if (f) fclose(f);
    return -1;
  }
  gxtkChannel& chan = channels[GXTK_MUSIC_CHANNEL];
  ALuint source = chan.AL_Source();
  if (!source) {  // no sound device: the tune is there but nothing plays
    CloseOggStream(decoder);
    fclose(f);
    return 0;
  }
  if (!music.buffers[0]) alGenBuffers(GXTK_MUSIC_BUFFERS, music.buffers);
  music.file = f;
  music.decoder = decoder;
  music.channels = chans;
  music.rate = rate;
  music.format = chans == 1 ? AL_FORMAT_MONO16 : chans == 2 ? AL_FORMAT_STEREO16 : 0;
  music.loop = flags != 0;
  music.ended = false;
  alSourcei(source, AL_BUFFER, 0);
  alSourcei(source, AL_LOOPING, AL_FALSE);  // the stream loops by rewinding
  for (ALuint buffer : music.buffers) {
    if (!QueueMusic(buffer)) break;
  }
  alSourcePlay(source);
  chan.sample = nullptr;
  chan.state = GXTK_PLAYING;
  chan.flags = flags;
  return 0;
}

bool gxtkAudio::QueueMusic(ALuint buffer) {
  if (music.ended) return false;
  static std::vector<short> piece;  // one buffer's frames; main thread only
  piece.resize(static_cast<size_t>(GXTK_MUSIC_BUFFER_FRAMES) * music.channels);
  int frames = ReadOggStream(music.decoder, piece.data(), GXTK_MUSIC_BUFFER_FRAMES);
  // A looping tune goes on from its start; a stream that gives nothing
  // even then (cut off, unreadable) ends instead of spinning.
  if (frames < GXTK_MUSIC_BUFFER_FRAMES && music.loop && RewindOggStream(music.decoder)) {
    frames += ReadOggStream(music.decoder, piece.data() + static_cast<long>(frames) * music.channels,
                            GXTK_MUSIC_BUFFER_FRAMES - frames);
  }
  if (frames < GXTK_MUSIC_BUFFER_FRAMES && !music.loop) music.ended = true;
  if (frames == 0) {
    music.ended = true;
    return false;
  }
  alBufferData(buffer, music.format, piece.data(),
               static_cast<ALsizei>(frames * music.channels * sizeof(short)), music.rate);
  alSourceQueueBuffers(channels[GXTK_MUSIC_CHANNEL].source, 1, &buffer);
  return true;
}

void gxtkAudio::UpdateMusic() {
  if (!music.decoder) return;
  gxtkChannel& chan = channels[GXTK_MUSIC_CHANNEL];
  ALint processed = 0;
  alGetSourcei(chan.source, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0; --processed) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(chan.source, 1, &buffer);
    QueueMusic(buffer);
  }
  // Ran dry during a stall with more of the tune queued: play on.
  ALint queued = 0;
  alGetSourcei(chan.source, AL_BUFFERS_QUEUED, &queued);
  if (chan.state == GXTK_PLAYING && queued > 0 && SourceState(chan.source) == AL_STOPPED) {
    alSourcePlay(chan.source);
  }
}

void gxtkAudio::EndMusicStream() {
  if (!music.decoder) return;
  ALuint source = channels[GXTK_MUSIC_CHANNEL].source;
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);  // unqueues every buffer
  CloseOggStream(music.decoder);
  fclose(music.file);
  music.decoder = nullptr;
  music.file = nullptr;
}

int gxtkAudio::StopMusic() {
  StopChannel(GXTK_MUSIC_CHANNEL);
  EndMusicStream();
  return 0;
}

int gxtkAudio::PauseMusic() { return PauseChannel(GXTK_MUSIC_CHANNEL); }

int gxtkAudio::ResumeMusic() { return ResumeChannel(GXTK_MUSIC_CHANNEL); }

int gxtkAudio::MusicState() { return ChannelState(GXTK_MUSIC_CHANNEL); }

int gxtkAudio::SetMusicVolume(float volume) { return SetVolume(GXTK_MUSIC_CHANNEL, volume); }
