// Sound effects and tunes against a recording audio device: file names,
// channel rotation, pitch, volume and pan rules, the tune state machine.
#include "gamekit/sound.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/random.h"
#include "gamekit/quor.h"
#include "tests/fixtures/harness.h"

namespace {

// An audio device that plays nothing and logs every call.
class FakeAudio : public gxtkAudio {
 public:
  // Tests compare these strings exactly, so changing the format breaks their expectations; a play
  // entry gains " loop" only when flags is nonzero, and a music entry carries the path and the
  // flags.
  std::vector<std::string> ops;          // "stop 3", "play 3", "music <path> 1", ...
  std::vector<std::string> loaded;       // LoadSample paths
  // LoadSample returns null and PlayMusic returns -1 for these paths, but the attempt is still
  // logged in loaded or ops.
  std::set<std::string> missing;         // paths that fail to load
  // Keyed by channel; a later call on the same channel overwrites the earlier value.
  std::map<int, float> rate, volume, pan;
  // -1 marks that SetMusicVolume has not been called since the last Clear.
  float musicVolume = -1;

  // Needed because the same device serves every test, so each test must start with empty logs and
  // no missing paths.
  void Clear() {
    ops.clear();
    loaded.clear();
    missing.clear();
    rate.clear();
    volume.clear();
    pan.clear();
    musicVolume = -1;
  }

  // The path is logged before the missing check, so a failed load still appears in loaded.
  gxtkSample* LoadSample(String path) override {
    loaded.push_back(path.ToUtf8());
    return missing.count(path.ToUtf8()) ? nullptr : new gxtkSample();
  }
  int PlaySample(gxtkSample*, int channel, int flags) override {
    ops.push_back("play " + std::to_string(channel) + (flags ? " loop" : ""));
    return 0;
  }
  int StopChannel(int channel) override {
    ops.push_back("stop " + std::to_string(channel));
    return 0;
  }
  int SetVolume(int channel, float v) override {
    volume[channel] = v;
    return 0;
  }
  int SetPan(int channel, float p) override {
    pan[channel] = p;
    return 0;
  }
  int SetRate(int channel, float r) override {
    rate[channel] = r;
    return 0;
  }
  int PlayMusic(String path, int flags) override {
    ops.push_back("music " + path.ToUtf8() + " " + std::to_string(flags));
    return missing.count(path.ToUtf8()) ? -1 : 0;
  }
  int StopMusic() override {
    ops.push_back("stopmusic");
    return 0;
  }
  int PauseMusic() override {
    ops.push_back("pausemusic");
    return 0;
  }
  int ResumeMusic() override {
    ops.push_back("resumemusic");
    return 0;
  }
  int SetMusicVolume(float v) override {
    musicVolume = v;
    return 0;
  }
};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::ResetRuntime();
    // The static pointer is created on the first SetUp and never deleted; later tests reuse it
    // after Clear.
    static FakeAudio* audio = new FakeAudio();  // one OpenAL device per process
    audio_ = audio;
    audio_->Clear();
    bb_audio_SetAudioDevice(audio_);
    bb_quor_QUOR_GameNum = 504;
    // The music level 7 gives the 7 * 0.0999 volume that TunesRestartWithMinusOne expects.
    bb_quor_QUOR_Set[SET_MUSIC_VOLUME] = 7;
    bb_quor_QUOR_Set[SET_SFX_VOLUME] = 7;
  }

  FakeAudio* audio_;
};

TEST_F(SoundTest, EffectFilesFollowTheSlotNumber) {
  struct Case {
    int slot;
    const char* path;
  } cases[] = {{3, "kavrin://data/504/sfx/003.wav"},
               {12, "kavrin://data/504/sfx/012.wav"},
               {69, "kavrin://data/504/sfx/069.wav"},
               {70, "kavrin://data/common/070.wav"},
               {96, "kavrin://data/common/096.wav"}};
  // Slots below 70 come from the game's sfx folder and slots from 70 up from the common folder,
  // each as a three-digit number: 69 gives 504/sfx/069.wav, 70 gives common/070.wav.
  for (const Case& c : cases) {
    bb_quor_LoadSFX(c.slot);
    EXPECT_EQ(audio_->loaded.back(), c.path);
    EXPECT_TRUE(bb_quor_QUOR_SFX[c.slot]);
  }
  audio_->missing.insert("kavrin://data/504/sfx/003.wav");
  bb_quor_LoadSFX(3);
  EXPECT_FALSE(bb_quor_QUOR_SFX[3]) << "a failed reload empties the slot";
}

TEST_F(SoundTest, EffectsRotateThroughTheChannels) {
  bb_quor_LoadSFX(10);
  // Each play moves QUOR_LChan up by one before using it, so from 0 the first play lands on
  // channel 1.
  for (int i = 1; i <= 10; ++i) {
    bb_quor_PlaySFX(10);
    EXPECT_EQ(bb_quor_QUOR_LChan, i);
  }
  EXPECT_EQ(audio_->ops[0], "stop 1");  // whatever played there is cut off first
  EXPECT_EQ(audio_->ops[1], "play 1");
  // From 30 the next play uses 31 and the one after wraps to 0.
  bb_quor_QUOR_LChan = 30;
  bb_quor_PlaySFX(10);
  bb_quor_PlaySFX(10);
  EXPECT_EQ(bb_quor_QUOR_LChan, 0);
  EXPECT_EQ(audio_->ops.back(), "play 0");
}

TEST_F(SoundTest, AnEmptySlotPlaysNothingButStillDraws) {
  bb_random_Seed = 1234;
  bb_quor_PlaySFX(44);
  EXPECT_TRUE(audio_->ops.empty());
  EXPECT_EQ(bb_quor_QUOR_LChan, 0);
  // Drawing even for an empty slot keeps the random sequence the same whether or not a sample
  // loaded.
  EXPECT_NE(bb_random_Seed, 1234) << "the pitch draw happens anyway";
}

TEST_F(SoundTest, PitchVolumeAndPanRules) {
  bb_quor_LoadSFX(5);
  bb_quor_LoadSFX(95);
  struct Case {
    int slot;
    float pitch, volume, pan;
    int setting;
    float rate, gain, panOut;
    // The sfx setting is written back clamped to 0..10: 15 is stored as 10 and -4 as 0. Gain is
    // volume clamped to 0..0.99 times setting / 10, so 0.99 at setting 7 gives 0.693; pitch is
    // clamped to 0.4..3 and pan to -1..1.
    int settingAfter;
  } cases[] = {
      {95, -1, 0.99f, 0, 7, 1, 0.99f * 0.7f, 0, 7},
      {5, 5, 2, -3, 10, 3, 0.99f, -1, 10},
      {5, 0.1f, -1, 2, 10, 0.4f, 0, 1, 10},
      {5, 1, 0.5f, 0, 0, 1, 0, 0, 0},        // silent, but a channel is used
      {5, 1, 0.5f, 0.5f, 15, 1, 0.5f, 0.5f, 10},
      {5, 1, 0.5f, 0, -4, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    bb_quor_QUOR_Set[SET_SFX_VOLUME] = c.setting;
    int before = bb_quor_QUOR_LChan;
    bb_quor_PlaySFX(c.slot, c.pitch, c.volume, c.pan);
    int ch = bb_quor_QUOR_LChan;
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " pitch " << c.pitch << " setting " << c.setting);
    // A channel is used even when the gain comes out as 0.
    EXPECT_EQ(ch, before + 1);
    EXPECT_FLOAT_EQ(audio_->rate[ch], c.rate);
    EXPECT_NEAR(audio_->volume[ch], c.gain, 1e-6);
    EXPECT_FLOAT_EQ(audio_->pan[ch], c.panOut);
    EXPECT_EQ(bb_quor_QUOR_Set[SET_SFX_VOLUME], c.settingAfter);
  }
}

TEST_F(SoundTest, RandomPitchDrawsOnceForEverySlot) {
  bb_quor_LoadSFX(20);
  bb_quor_LoadSFX(95);
  bb_random_Seed = 777;
  // One draw from seed 777 over 0.7..1.3 gives the pitch PlaySFX must produce, and afterOne the
  // seed it must leave behind.
  const float expected = bb_random_Rnd2(0.7f, 1.3f);
  const int afterOne = bb_random_Seed;

  bb_random_Seed = 777;
  bb_quor_PlaySFX(20);
  EXPECT_FLOAT_EQ(audio_->rate[1], expected);
  EXPECT_GE(audio_->rate[1], 0.7f);
  EXPECT_LE(audio_->rate[1], 1.3f);
  EXPECT_EQ(bb_random_Seed, afterOne);

  bb_random_Seed = 777;
  bb_quor_PlaySFX(95);
  EXPECT_EQ(audio_->rate[2], 1.0f) << "framework sounds above 90 keep their pitch";
  // Slot 95 still consumes exactly one draw although its rate stays 1.
  EXPECT_EQ(bb_random_Seed, afterOne);
}

TEST_F(SoundTest, TunesRestartWithMinusOne) {
  // "-1" replays the last tune; with none recorded it does nothing, and an empty name is ignored
  // as well.
  bb_quor_PlayTune("-1", 1);
  EXPECT_TRUE(audio_->ops.empty()) << "no last tune yet";
  EXPECT_EQ(bb_quor_QUOR_MusicPlaying, TUNE_STOPPED);
  EXPECT_EQ(bb_quor_QUOR_LastTune.Length(), 0);

  bb_quor_PlayTune("", 1);
  EXPECT_TRUE(audio_->ops.empty());

  bb_quor_PlayTune("x", 1);
  // Tunes are .ogg files in the game's sfx folder, played with the flags as given.
  EXPECT_EQ(audio_->ops, std::vector<std::string>{"music kavrin://data/504/sfx/x.ogg 1"});
  EXPECT_EQ(bb_quor_QUOR_MusicPlaying, TUNE_PLAYING);
  EXPECT_NEAR(audio_->musicVolume, 7 * 0.0999f, 1e-6);

  audio_->ops.clear();
  // A replay first stops the current music, then starts the last tune with the new flags.
  bb_quor_PlayTune("-1", 0);
  EXPECT_EQ(audio_->ops, (std::vector<std::string>{"stopmusic", "music kavrin://data/504/sfx/x.ogg 0"}));
  EXPECT_EQ(bb_quor_QUOR_LastTune.ToUtf8(), "x");
}

TEST_F(SoundTest, MusicSettingIsRepairedInPlace) {
  struct Case {
    int setting, stored;
    float volume;
  } cases[] = {{12, 10, 0.999f}, {10, 10, 0.999f}, {-2, 0, 0}, {5, 5, 0.4995f}};
  for (const Case& c : cases) {
    bb_quor_QUOR_Set[SET_MUSIC_VOLUME] = c.setting;
    bb_quor_PlayTune("Wandering", 1);
    EXPECT_EQ(bb_quor_QUOR_Set[SET_MUSIC_VOLUME], c.stored) << c.setting;
    EXPECT_NEAR(audio_->musicVolume, c.volume, 1e-6) << c.setting;
  }
}

TEST_F(SoundTest, AMissingTuneStillCountsAsPlaying) {
  audio_->missing.insert("kavrin://data/504/sfx/gone.ogg");
  // PlayMusic fails here, but the state and the last tune are set anyway.
  bb_quor_PlayTune("gone", 1);
  EXPECT_EQ(bb_quor_QUOR_MusicPlaying, TUNE_PLAYING);
  EXPECT_EQ(bb_quor_QUOR_LastTune.ToUtf8(), "gone");
}

TEST_F(SoundTest, TuneStateMachine) {
  enum Op { PLAY, PAUSE, RESUME, STOP };
  struct Step {
    Op op;
    int state;
    // Pause or resume in the wrong state reaches the device not at all, while stop calls it even
    // when already stopped.
    const char* deviceCall;  // "" for none
  } steps[] = {
      {PAUSE, TUNE_STOPPED, ""},       {RESUME, TUNE_STOPPED, ""},
      {PLAY, TUNE_PLAYING, "music"},   {RESUME, TUNE_PLAYING, ""},
      {PAUSE, TUNE_PAUSED, "pausemusic"}, {PAUSE, TUNE_PAUSED, ""},
      {RESUME, TUNE_PLAYING, "resumemusic"}, {PAUSE, TUNE_PAUSED, "pausemusic"},
      {STOP, TUNE_STOPPED, "stopmusic"}, {STOP, TUNE_STOPPED, "stopmusic"},
  };
  for (const Step& s : steps) {
    audio_->ops.clear();
    switch (s.op) {
      case PLAY: bb_quor_PlayTune("t", 1); break;
      case PAUSE: bb_quor_PauseTune(); break;
      case RESUME: bb_quor_ResumeTune(); break;
      case STOP: bb_quor_StopTune(); break;
    }
    EXPECT_EQ(bb_quor_QUOR_MusicPlaying, s.state);
    // Only the first word of the last call is compared, so "music <path> 1" counts as "music".
    std::string call = audio_->ops.empty() ? "" : audio_->ops.back().substr(0, audio_->ops.back().find(' '));
    EXPECT_EQ(call, s.deviceCall);
  }
}

}  // namespace
