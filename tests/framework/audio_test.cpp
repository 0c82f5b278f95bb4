// The audio API over a real device on OpenAL Soft's null backend (no sound
// card): path completion, values passed through unchanged, music, the
// do-nothing cases, and a dropped sound that plays on to its end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/audio.h"
#include "host/glfwgame.h"
#include "tests/fixtures/child_process.h"

namespace {

// Serves files like the game's host, without GLFW.
class FileHost : public BBGlfwGame {
 public:
  FileHost() : BBGlfwGame(nullptr) {}
};

// Runs a command-line tool and fails the running test, printing the tool's name and error output,
// when it exits nonzero; the assertion returns only from this helper, so the caller goes on after
// a failure.
void Tool(const std::vector<std::string>& argv) {
  ChildResult r = RunChild(argv, nullptr, 60);
  ASSERT_EQ(r.exitStatus, 0) << argv[0] << ": " << r.err;
}

// Reads an integer property of the OpenAL source behind a channel; the -1 survives when the query
// writes nothing, which tells a failed read apart from 0 or AL_FALSE.
ALint SourceInt(int channel, ALenum param) {
  ALint v = -1;
  alGetSourcei(bb_audio_device->channels[channel].source, param, &v);
  return v;
}

// The float twin of SourceInt, with the same -1 left when nothing is written.
float SourceFloat(int channel, ALenum param) {
  float v = -1;
  alGetSourcef(bb_audio_device->channels[channel].source, param, &v);
  return v;
}

// Collects twice and then flushes every pending free, so an object the test has let go of is gone
// before the next check.
void Collect() {
  gc_collect_all();
  gc_collect_all();
  gc_flush_free(INT_MAX);
}

// The fixtures and the audio device are made once for the whole suite; each test then stops all
// channels, so a looping sound never carries over into the next test.
class AudioApi : public ::testing::Test {
 protected:
  static FileHost* host;
  static std::string dir;      // scratch folder with the fixtures
  static std::string dataDir;  // our folder inside the data folder

  static void SetUpTestSuite() {
    host = new FileHost();
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder's name.
    char pattern[] = "/tmp/audio_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // A 1 second, 500 Hz sine at 22050 Hz, 16-bit mono: 22050 samples, 44100 bytes of sound data.
    Tool({"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", dir + "/tone.wav", "synth", "1",
          "sine", "500"});
    // The same tone encoded as Ogg Vorbis, the format the music tests stream.
    Tool({"oggenc", "-Q", "-o", dir + "/tune.ogg", dir + "/tone.wav"});
    // A file inside the data folder beside the executable, for bare paths.
    std::string data = TestBinDir() + "/data";
    mkdir(data.c_str(), 0755);
    // The process id keeps runs that share the data folder apart; a data folder that already
    // exists makes the first mkdir fail, which is ignored.
    dataDir = data + "/audio_test_" + std::to_string(getpid());
    mkdir(dataDir.c_str(), 0755);
    Tool({"cp", dir + "/tone.wav", dataDir + "/tone.wav"});
    // Opened only after main has chosen the null backend and the fixtures are written.
    bb_audio_SetAudioDevice(new gxtkAudio());
  }
  // Not asserted, so a cleanup failure never fails the suite.
  static void TearDownTestSuite() { RunChild({"rm", "-rf", dir, dataDir}); }
  void TearDown() override {
    for (int c = 0; c < GXTK_CHANNELS; ++c) bb_audio_device->StopChannel(c);
  }
  static String Fixture(const char* name) { return String((dir + "/" + name).c_str()); }
};

FileHost* AudioApi::host = nullptr;
std::string AudioApi::dir;
std::string AudioApi::dataDir;

TEST_F(AudioApi, PlayingNothingTouchesNoChannel) {
  EXPECT_EQ(bb_audio_PlaySound(nullptr, 0, 0), 0);
  // A sound made with m_new2 and no sample counts as nothing to play, just like a null pointer.
  EXPECT_EQ(bb_audio_PlaySound((new c_Sound())->m_new2(), 0, 0), 0);
  EXPECT_EQ(bb_audio_device->channels[0].source, 0u) << "no source was even created";
  EXPECT_EQ(bb_audio_device->channels[0].state, 0);
}

TEST_F(AudioApi, BarePathsAreReadFromTheDataFolder) {
  // Only the last folder name plus the file, e.g. "audio_test_1234/tone.wav" for pid 1234, so the
  // loader must look it up under the data folder.
  std::string bare = dataDir.substr(dataDir.rfind('/') + 1) + "/tone.wav";
  EXPECT_NE(bb_audio_LoadSound(String(bare.c_str())), nullptr);
  EXPECT_NE(bb_audio_LoadSound(Fixture("tone.wav")), nullptr);  // absolute: unchanged
  EXPECT_EQ(bb_audio_LoadSound("no_such_folder/tone.wav"), nullptr);
  EXPECT_EQ(bb_audio_LoadSound(Fixture("missing.wav")), nullptr);
}

TEST_F(AudioApi, ChannelValuesPassThroughUnchanged) {
  c_Sound* sound = bb_audio_LoadSound(Fixture("tone.wav"));
  ASSERT_NE(sound, nullptr);
  // Channel 3 with flag 1, which the next checks show makes the source loop.
  bb_audio_PlaySound(sound, 3, 1);
  EXPECT_EQ(bb_audio_device->ChannelState(3), 1);
  EXPECT_EQ(SourceInt(3, AL_LOOPING), AL_TRUE);
  // Neither value is clamped: a gain of 2.5 reads back as 2.5 and a rate of 0.5 as a pitch of 0.5.
  bb_audio_SetChannelVolume(3, 2.5f);
  bb_audio_SetChannelRate(3, 0.5f);
  bb_audio_SetChannelPan(3, 3.14159265f);
  EXPECT_FLOAT_EQ(SourceFloat(3, AL_GAIN), 2.5f);
  EXPECT_FLOAT_EQ(SourceFloat(3, AL_PITCH), 0.5f);
  float x, y, z;
  alGetSource3f(bb_audio_device->channels[3].source, AL_POSITION, &x, &y, &z);
  EXPECT_NEAR(x, 0, 1e-6);  // straight behind
  EXPECT_NEAR(z, 1, 1e-6);
  bb_audio_StopChannel(3);
  EXPECT_EQ(bb_audio_device->ChannelState(3), 0);
  EXPECT_EQ(SourceInt(3, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(AudioApi, Music) {
  // A missing file returns -1 and leaves the music state at 0, stopped.
  EXPECT_EQ(bb_audio_PlayMusic(Fixture("missing.ogg"), 1), -1);
  EXPECT_EQ(bb_audio_device->MusicState(), 0);
  EXPECT_EQ(bb_audio_PlayMusic(Fixture("tune.ogg"), 1), 0);
  EXPECT_EQ(bb_audio_device->MusicState(), 1);
  EXPECT_TRUE(bb_audio_device->music.loop);  // streamed: it loops by rewinding
  bb_audio_SetMusicVolume(0.3f);
  EXPECT_FLOAT_EQ(SourceFloat(GXTK_MUSIC_CHANNEL, AL_GAIN), 0.3f);
  bb_audio_PauseMusic();
  // State 2 is paused; resuming brings back 1, playing.
  EXPECT_EQ(bb_audio_device->MusicState(), 2);
  bb_audio_ResumeMusic();
  EXPECT_EQ(bb_audio_device->MusicState(), 1);
  bb_audio_StopMusic();
  EXPECT_EQ(bb_audio_device->MusicState(), 0);
}

TEST_F(AudioApi, DroppedSoundPlaysOnAndIsFreedAfterItStops) {
  c_Sound* sound = bb_audio_LoadSound(Fixture("tone.wav"));
  ASSERT_NE(sound, nullptr);
  // The buffer id is saved now, because after the collection the sound object can no longer be
  // read.
  ALuint buffer = sound->m_sample->buffer;
  bb_audio_PlaySound(sound, 5, 1);
  sound = nullptr;  // the game lets go of it
  Collect();
  // Counted after the first collection, while the channel still plays, so the later check sees
  // exactly the one sample freed by stopping it.
  int queued = gxtkDiscardedCount();
  EXPECT_EQ(SourceInt(5, AL_SOURCE_STATE), AL_PLAYING);
  EXPECT_TRUE(alIsBuffer(buffer));
  bb_audio_StopChannel(5);
  Collect();
  EXPECT_EQ(gxtkDiscardedCount(), queued + 1) << "the stopped sound's sample was collected";
  FlushDiscarded();
  EXPECT_FALSE(alIsBuffer(buffer)) << "its buffer is deleted at the next flush";
}

// With no device, every call does nothing and returns null, -1 or 0; the device is put back so
// later tests in this process still have it.
TEST(AudioApiWithoutDevice, NothingLoadsOrPlays) {
  gxtkAudio* keep = bb_audio_device;
  bb_audio_SetAudioDevice(nullptr);
  EXPECT_EQ(bb_audio_LoadSound("/tmp/any.wav"), nullptr);
  EXPECT_EQ(bb_audio_PlayMusic("/tmp/any.ogg", 0), -1);
  EXPECT_EQ(bb_audio_PlaySound((new c_Sound())->m_new(new gxtkSample()), 0, 0), 0);
  bb_audio_StopChannel(0);
  bb_audio_SetChannelVolume(0, 1);
  bb_audio_SetChannelPan(0, 1);
  bb_audio_SetChannelRate(0, 1);
  bb_audio_StopMusic();
  bb_audio_PauseMusic();
  bb_audio_ResumeMusic();
  bb_audio_SetMusicVolume(1);
  bb_audio_SetAudioDevice(keep);
}

}  // namespace

// Its own main rather than gtest's, so the driver variable is set before any test opens OpenAL.
int main(int argc, char** argv) {
  // Never a real sound card: OpenAL mixes into nothing.
  setenv("ALSOFT_DRIVERS", "null", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
