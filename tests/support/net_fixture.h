// Shared by the asynchronous tests: a fresh registry per test, and a pump
// that plays the game's update loop (poll the registry, run a collector
// step, sleep a millisecond) until a condition holds or a time limit passes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "runtime/gc.h"
#include "support/asyncevent.h"
#include "support/httprequest.h"
#include "tests/fixtures/child_process.h"

class AsyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bbInit();  // an empty registry
    gc_collect_all();
  }
  void TearDown() override {
    // Nothing may be left in flight for the next test.
    EXPECT_TRUE(PumpUntil([] { return bb_asyncevent__sources->p_Length2() == 0; }, 15.0))
        << bb_asyncevent__sources->p_Length2() << " sources still registered";
  }

  // Polls until done() or the limit (seconds); returns done().
  static bool PumpUntil(const std::function<bool()>& done, double limit = 10.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      bb_asyncevent_UpdateAsyncEvents();
      gc_collect();  // the collector runs between host events, as in the game
      usleep(1000);
    }
    return true;
  }
  static double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  }
};

// The completion target of an HTTP request: how often it was told, and the
// status and text it was told.
class Recorder : public Object, public virtual c_IOnHttpRequestComplete {
 public:
  int calls = 0;
  int status = -2;
  std::string text;
  void p_OnHttpRequestComplete(c_HttpRequest* request) override {
    ++calls;
    status = request->m_status;
    text = request->p_ResponseText().ToUtf8();
  }
};

// Runs `body` in a death-test child with the runtime error's message on
// stdout and an empty stdin (no debugger), as the game would.
#define EXPECT_RUNTIME_ERROR(body, message) \
  EXPECT_EXIT(                              \
      {                                     \
        dup2(2, 1);                         \
        ReadNothingOnStdin();               \
        body;                               \
      },                                    \
      ExitedWithMinusOne, message)
