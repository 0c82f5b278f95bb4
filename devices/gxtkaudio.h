// The audio device on OpenAL. Files are decoded by codec/readers.
//
// gxtkAudio (one object, gxtkAudio::audio) owns 32 sound channels (0..31)
// and the music channel (32). Each channel is one OpenAL source, created on
// first use and kept for the program's life; when OpenAL has no more
// sources, a channel borrows the source of the first stopped sound channel.
// A gxtkSample is one OpenAL buffer holding a whole decoded file. Music is
// streamed: an Ogg tune is decoded a few hundred milliseconds ahead into a
// small ring of OpenAL buffers queued on channel 32 and refilled by
// UpdateMusic, which the application delegate runs once per update; a
// tune in any other format plays as a whole sample. Starting, pausing,
// resuming, stopping and looping a streamed tune behave as for a sample:
// the channel's state leaves 1 only when the tune (not looping) has played
// to its end, never when the queue merely ran dry during a stall (the next
// refill restarts it).
//
// Without a sound device the constructor prints one "OpenAl error: ..."
// line and every later call does nothing: the game runs mute, never stops.
// The device stays open for the whole run; a normal exit from the main
// thread closes it.
//
// Ownership. Devices and samples are collected objects. A channel's sample
// stays alive while its source is playing or paused (gxtkAudio::mark), even
// when the game has dropped it. A dead or discarded sample's buffer is not
// deleted at once (a source may still hold it) but queued and deleted by
// the next FlushDiscarded that finds it detached; a buffer still in use
// stays queued for a later flush.
//
// Main thread only.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdio>

#include "runtime/object.h"

struct OggStream;

const int GXTK_SOUND_CHANNELS = 32;  // channels 0..31 play sounds
const int GXTK_MUSIC_CHANNEL = 32;   // the one music channel
const int GXTK_CHANNELS = 33;        // records in gxtkAudio::channels
// The music stream: buffers queued on the music source and frames decoded
// into each; 6 x 4096 frames keep about 0.56 s queued at 44.1 kHz, so a
// stall of the updates shorter than that is never heard.
const int GXTK_MUSIC_BUFFERS = 6;
const int GXTK_MUSIC_BUFFER_FRAMES = 4096;

// Channel states.
enum {
  GXTK_STOPPED = 0,
  GXTK_PLAYING = 1,
  GXTK_PAUSED = 2,
};

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

class gxtkSample : public Object {
 public:
  ALuint buffer;  // OpenAL buffer name; 0 = none

  gxtkSample();
  explicit gxtkSample(ALuint buf);
  ~gxtkSample() override;  // queues the buffer for deletion

  void SetBuffer(ALuint buf);
  virtual int Discard();  // queues the buffer for deletion now; buffer := 0
};

// ---------------------------------------------------------------------------
// The device
// ---------------------------------------------------------------------------

struct gxtkChannel {
  ALuint source = 0;          // OpenAL source name; 0 = none yet
  gc_ref<gxtkSample> sample;  // last sample started here (alive only while playing or paused)
  int flags = 0;              // play flags of that start; != 0 loops
  int state = GXTK_STOPPED;   // GXTK_STOPPED, GXTK_PLAYING or GXTK_PAUSED

  // This channel's source: created on first use, else borrowed from the
  // first stopped sound channel; 0 when none can be had.
  ALuint AL_Source();
};

// The tune being streamed on the music channel.
struct gxtkMusicStream {
  FILE* file = nullptr;          // the tune's file, open while it streams
  OggStream* decoder = nullptr;  // null: no tune streams (none, or a whole-sample tune)
  ALenum format = 0;             // OpenAL format of the decoded frames
  int channels = 0;
  int rate = 0;                  // frames per second
  bool loop = false;             // rewinds at the end instead of ending
  bool ended = false;            // the last frame has been queued
  ALuint buffers[GXTK_MUSIC_BUFFERS] = {};  // made with the first tune, kept for the next
};

class gxtkAudio : public Object {
 public:
  static gxtkAudio* audio;  // the one device; set first thing by the constructor

  ALCdevice* device;                    // null when no device could be opened
  ALCcontext* context;                  // null when none could be created
  gxtkChannel channels[GXTK_CHANNELS];  // 0..31 sounds, 32 music
  gxtkMusicStream music;                // the streamed tune on channel 32

  gxtkAudio();  // opens OpenAL; prints one "OpenAl error: ..." line on failure
  ~gxtkAudio() override;  // ends a streaming tune (its file and decoder)

  // Keeps the samples of playing and paused channels alive.
  void mark() override;

  virtual int Suspend();  // pauses every playing channel, music included
  virtual int Resume();   // restarts the channels Suspend paused
  // Decodes a file (through the host) into a new sample; null on failure.
  virtual gxtkSample* LoadSample(String path);
  virtual bool LoadSample__UNSAFE__(gxtkSample* sample, String path);
  // Starts the sample on the channel, looping when flags != 0. 0, or -1
  // when the channel can get no source.
  virtual int PlaySample(gxtkSample* sample, int channel, int flags);
  virtual int StopChannel(int channel);
  virtual int PauseChannel(int channel);
  virtual int ResumeChannel(int channel);
  virtual int ChannelState(int channel);             // refreshed from OpenAL
  virtual int SetVolume(int channel, float volume);  // gain, 1 = unchanged
  virtual int SetPan(int channel, float pan);        // radians, 0 = centre, + right
  virtual int SetRate(int channel, float rate);      // pitch factor, 1 = unchanged
  // Music on channel 32, streamed when it is Ogg: 0, or -1 when the file
  // cannot be opened or decoded.
  virtual int PlayMusic(String path, int flags);
  virtual int StopMusic();
  virtual int PauseMusic();
  virtual int ResumeMusic();
  virtual int MusicState();
  virtual int SetMusicVolume(float volume);

  // Refills the music stream's spent buffers and restarts a source that ran
  // dry while the tune still plays. Once per update (cheap when nothing
  // streams); the music calls run it too before they read the state.
  void UpdateMusic();

 private:
  bool QueueMusic(ALuint buffer);  // decodes the next piece into buffer; false at the end
  void EndMusicStream();           // stops the source, unqueues, closes the tune
};

// Deletes the queued buffers that no source holds any more; the others stay
// queued. Runs at the start of every LoadSample and PlaySample.
void FlushDiscarded();
// Buffer names queued for deletion (for tests and diagnostics).
int gxtkDiscardedCount();
