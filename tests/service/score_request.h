// Score requests made the way the game makes them, for the service's tests
// and load generators: the payload's items, scrambled by the game
// framework's own scramble (gamekit/profile) and escaped with the game's
// marker table (gamekit/scoreescape.h), so a request accepted here is one
// the game could have sent.
//
// Uses the game framework's scramble globals: main thread only.
#pragma once

#include <string>
#include <vector>

#include "game/title.h"

// A 17-digit user id for counter n: a fixed plausible date, then n spread
// over a real time of day (HHMMSS) and the three random digits. Distinct
// for n in 0 .. 86 399 999.
std::string TestUserId(long n);

// The raw request target "/Scores.php?Game=0504&Score=..." for a mode-0
// submission: `name` padded or cut to 13 characters, one (score, 0) pair
// per entry of `scores`, version 1.
std::string ScoreTarget(const std::string& userId, const std::string& name, const std::vector<long long>& scores,
                        int game = kHuddlewickGameNumber, const char* keyword = kHuddlewickKeyword);
