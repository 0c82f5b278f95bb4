// Shared set-up of the render tests: one real window of the host (Mesa's
// software rasteriser under the X display the test command provides), and
// a private folder for the images a test writes.
#pragma once

#include <string>
#include <vector>

#include "host/glfwgame.h"

// The host with its module globals and a width x height window, made once
// for the whole program (the first call's size wins). Swap interval 0, so
// reading pixels back never waits for a display refresh.
BBGlfwGame* RenderTestHost(int width, int height);

// A folder private to this program, removed with its contents at exit.
const std::string& ScratchDir();

// Writes a PNG of `comp` channels per pixel into ScratchDir(); returns its
// absolute path.
std::string WriteTestPng(const std::string& name, int w, int h, int comp,
                         const std::vector<unsigned char>& bytes);
