// Asset families: one source file each, each writing its own files under the
// data folder through an Output. Every family is deterministic and touches
// no state shared with the others, so they may run on any thread.
//
//   fonts.cpp      zeto_font.png, common/bandwidth.png
//   interface.cpp  common/icons, Buttons, circle, options, scoreboard
//   particles.cpp  common/part-shapefull, parts_shape, parts_smoke,
//                  parts_cluster, parts_stars
//   logos.cpp      common/QUORLogo.png, 504/logo.png
//   scenery.cpp    504/menu.png (sky, hills, cloud sea and the game's ledge)
//   bears.cpp      504/Fluffy.png
//   player.cpp     504/gfx.png
//   sounds.cpp     common/096, 098, 099.wav, 504/sfx/0NN.wav
//   music.cpp      504/sfx/Wandering.ogg
// Apart from the data folder, icons.cpp paints the desktop icons.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/output.h"
#include "tools/assetgen/synth.h"

namespace assetgen {

bool MakeFonts(Output& out);
bool MakeInterface(Output& out);
bool MakeParticles(Output& out);
bool MakeLogos(Output& out);
bool MakeScenery(Output& out);
bool MakeBears(Output& out);
bool MakePlayer(Output& out);
bool MakeSounds(Output& out);
bool MakeMusic(Output& out);

// The bear badge of interface.cpp centred at (cx, cy), every length times k
// (k = 1 fills 128 x 128); the desktop icons (icons.cpp) are made from it.
void PaintBearBadge(Canvas& c, float cx, float cy, float k);

// Every sound effect, rendered but not written: its path under the data
// folder, its preset's name and its samples (mono, 44100 Hz).
struct NamedSound {
  std::string path;
  std::string name;
  Buffer samples;
};
std::vector<NamedSound> RenderSounds();

}  // namespace assetgen
