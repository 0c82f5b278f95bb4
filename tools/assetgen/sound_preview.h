// Sound preview: renders every sound effect into a folder as WAV files,
// prints each one's preset name, length and peak level, and with `play`
// plays them one after another through sox's "play" when a sound device is
// present (ALSA's /dev/snd or a PulseAudio server); otherwise it says so
// and leaves the files for any player.
#pragma once

#include <string>

namespace assetgen {

// false when a file cannot be written or "play" fails.
bool PreviewSounds(const std::string& dir, bool play);

}  // namespace assetgen
