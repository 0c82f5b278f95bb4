// The app module on the headless host: hook order through the real loop
// and delegate, the cached device size, display-mode enumeration, the
// streamed music kept fed by the updates, and the ways the application
// ends (close and back keys, a second application).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/audio.h"
#include "framework/input.h"
#include "tests/fixtures/test_host.h"

namespace {

std::vector<std::string>* g_log = nullptr;  // the running test's hook log

// Never a real sound card: OpenAL mixes into nothing. Read when the first
// delegate opens the audio device, after this is set.
const int kNullAudio = setenv("ALSOFT_DRIVERS", "null", 1);

class LogApp : public c_App {
 public:
  LogApp* m_new() {
    c_App::m_new();
    return this;
  }
  int p_OnCreate() override {
    g_log->push_back("create " + std::to_string(bb_app_DeviceWidth()) + "x" +
                     std::to_string(bb_app_DeviceHeight()) + (bb_input_device ? " input" : ""));
    bb_app_SetUpdateRate(60);
    return 0;
  }
  int p_OnResume() override {
    g_log->push_back("resume");
    return 0;
  }
  int p_OnUpdate() override {
    g_log->push_back("update");
    return 0;
  }
  int p_OnRender() override {
    g_log->push_back("render");
    return 0;
  }
};

// A host listing made-up display modes.
class ModesHost : public BBTestHost {
 public:
  std::vector<std::pair<int, int>> modes;
  bool noDesktop = false;

  Array<BBDisplayMode*> GetDisplayModes() override {
    Array<BBDisplayMode*> result(static_cast<int>(modes.size()));
    for (size_t i = 0; i < modes.size(); ++i) {
      BBDisplayMode* m = new BBDisplayMode;
      m->width = modes[i].first;
      m->height = modes[i].second;
      result[static_cast<int>(i)] = m;
    }
    return result;
  }
  BBDisplayMode* GetDesktopMode() override {
    return noDesktop ? nullptr : BBTestHost::GetDesktopMode();
  }
};

class App : public ::testing::Test {
 protected:
  ModesHost host;
  std::vector<std::string> log;

  void SetUp() override {
    g_log = &log;
    bbInit();  // the framework's globals, with this host as bb_app__game
    (new LogApp)->m_new();
  }
  void TearDown() override { g_log = nullptr; }
  std::vector<std::string> Take() {
    std::vector<std::string> r;
    r.swap(log);
    return r;
  }
};

// Prints, at exit, whether the close and back keys were recorded.
void ReportKeys() {
  fprintf(stderr, "close=%d back=%d\n", bb_input_KeyDown(KEY_CLOSE), bb_input_KeyDown(KEY_BACK));
}

TEST_F(App, HooksRunInOrderThroughTheRealLoop) {
  host.Open();
  EXPECT_EQ(Take(), std::vector<std::string>{"create 640x480 input"});
  host.Pass();
  EXPECT_EQ(Take(), (std::vector<std::string>{"render", "update"}));
  host.focused = false;  // focus lost, then back
  host.Pass();
  host.focused = true;
  host.Pass();
  EXPECT_EQ(Take(), (std::vector<std::string>{"render", "render", "resume", "update"}));
  EXPECT_EQ(bb_app_UpdateRate(), 60);
  EXPECT_EQ(host.UpdateRate(), 60);
}

TEST_F(App, DeviceSizeIsRefreshedOnlyByUpdateAndRender) {
  host.Open();
  BBGlfwGame::OnWindowSize(nullptr, 1000, 700);
  EXPECT_EQ(bb_app_DeviceWidth(), 640);
  EXPECT_EQ(bb_app_DeviceHeight(), 480);
  host.Pass();
  EXPECT_EQ(bb_app_DeviceWidth(), 1000);
  EXPECT_EQ(bb_app_DeviceHeight(), 700);
  bb_app_SetDeviceWindow(320, 200, 6);  // refreshes at once
  EXPECT_EQ(bb_app_DeviceWidth(), 320);
}

// The delegate's updates refill the streamed tune: played through the real
// loop for about three times what its queue holds, it is still playing.
TEST_F(App, UpdatesKeepTheStreamedTunePlaying) {
  host.Open();
  ASSERT_EQ(bb_audio_PlayMusic("504/sfx/Wandering.ogg", 1), 0);  // the generated tune
  ALuint source = bb_audio_device->channels[GXTK_MUSIC_CHANNEL].source;
  ASSERT_NE(source, 0u) << "no OpenAL device";
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1600);
  while (std::chrono::steady_clock::now() < until) {
    host.Pass();  // one update each: the fake clock sleeps to the next
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  bb_audio_StopMusic();
}

TEST_F(App, DisplayModesAreDistinctInFirstListingOrder) {
  host.modes = {{640, 480}, {800, 600}, {1024, 768}, {800, 600}, {640, 480}, {600, 800}};
  host.Open();
  Array<c_DisplayMode*> modes = bb_app__displayModes;
  std::vector<std::pair<int, int>> sizes;
  for (int i = 0; i < modes.Length(); ++i) sizes.push_back({modes[i]->p_Width(), modes[i]->p_Height()});
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{640, 480}, {800, 600}, {1024, 768}, {600, 800}}));
  EXPECT_EQ(bb_app_DesktopMode()->p_Width(), 1280);
  EXPECT_EQ(bb_app_DesktopMode()->p_Height(), 720);
}

TEST_F(App, WithoutADesktopModeTheWindowSizeStandsIn) {
  host.noDesktop = true;
  host.Open();
  EXPECT_EQ(bb_app__displayModes.Length(), 0);
  EXPECT_EQ(bb_app_DesktopMode()->p_Width(), 640);
  EXPECT_EQ(bb_app_DesktopMode()->p_Height(), 480);
}

TEST_F(App, CloseButtonEndsWithStatusZeroAfterTheKeyIsRecorded) {
  host.Open();
  host.QueueClose();
  EXPECT_EXIT(
      {
        atexit(ReportKeys);
        host.Pass();
      },
      ::testing::ExitedWithCode(0), "close=1 back=0");
}

TEST_F(App, BackKeyEndsWithStatusZero) {
  host.Open();
  EXPECT_EXIT(
      {
        atexit(ReportKeys);
        host.KeyEvent(BB_KeyDown, KEY_BACK);
      },
      ::testing::ExitedWithCode(0), "close=0 back=1");
}

TEST_F(App, ASecondApplicationIsARuntimeError) {
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the message goes to stdout
        if (!freopen("/dev/null", "r", stdin)) abort();
        (new LogApp)->m_new();
      },
      ::testing::ExitedWithCode(255), "Kavrin Runtime Error : App has already been created");
}

}  // namespace
