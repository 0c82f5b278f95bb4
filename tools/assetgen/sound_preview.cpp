// Sound preview; see sound_preview.h.
#include "tools/assetgen/sound_preview.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/assetgen/families.h"
#include "tools/assetgen/output.h"
#include "tools/assetgen/wav.h"

// Declared so that `posix_spawnp` hands the player this process's own environment, including the
// `PULSE_SERVER` and `XDG_RUNTIME_DIR` values that `HaveSoundDevice` inspects.
extern char** environ;

namespace assetgen {

namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// True on an ALSA device directory, a set `PULSE_SERVER`, or a PulseAudio native socket under
// `XDG_RUNTIME_DIR`; with that variable unset the last check is false.
bool HaveSoundDevice() {
  if (Exists("/dev/snd")) return true;
  if (std::getenv("PULSE_SERVER")) return true;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  return run && Exists(std::string(run) + "/pulse/native");
}

// Runs "play -q FILE" and waits; false when it could not run or failed.
bool Play(const std::string& file) {
  const char* argv[] = {"play", "-q", file.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "play", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return false;
  }
  int status = 0;
  // Only a normal exit with status 0 counts as played; a wait error or a death by signal returns
  // false.
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool PreviewSounds(const std::string& dir, bool play) {
  Output out(dir);
  bool device = play && HaveSoundDevice();
  if (play && !device) std::printf("no sound device found: writing the files only\n");
  bool ok = true;
  for (const NamedSound& s : RenderSounds()) {
    std::string flat = s.path;
    // Slashes become underscores so every file lands directly in `dir`, e.g. "504/sfx/001.wav" is
    // written as "504_sfx_001.wav".
    for (char& c : flat) c = c == '/' ? '_' : c;
    // A failed write skips printing and playing that sound, but the loop still renders the rest.
    if (!out.WriteFile(flat, EncodeWav(s.samples))) {
      ok = false;
      continue;
    }
    float peak = Peak(s.samples);
    // Length is samples / 44100; peak is floored at 1e-9 so a silent buffer prints -180 dBFS
    // rather than negative infinity.
    std::printf("%-22s %-20s %5.2f s  peak %6.1f dBFS\n", s.path.c_str(), s.name.c_str(),
                s.samples.size() / float(kSampleRate), 20 * std::log10(std::max(peak, 1e-9f)));
    // Flushed so the line shows before `Play` blocks for the sound's duration.
    std::fflush(stdout);
    if (device && !Play(dir + "/" + flat)) {
      std::printf("could not play %s (is sox installed?)\n", flat.c_str());
      // The first failed play turns playback off for the remaining sounds, so a missing player
      // reports once.
      device = false;
      ok = false;
    }
  }
  std::printf("sounds written to %s\n", dir.c_str());
  return ok;
}

}  // namespace assetgen
