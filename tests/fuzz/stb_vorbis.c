// The Ogg Vorbis decoder compiled into the fuzz build (the game links the
// system's shared copy), so the fuzzer sees and instruments its branches.
#include <stb/stb_vorbis.h>
