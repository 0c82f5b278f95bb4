/*
 * Builds the render tests' single host window on first request and keeps it for the whole program,
 * gives every test one temporary folder that is deleted with its contents at exit, and writes PNG
 * images into that folder.
 */
#include "tests/support/render_window.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

BBGlfwGame* RenderTestHost(int width, int height) {
  // The static initialiser runs only on the first call, so the width and height of later calls are
  // ignored; if glfwInit fails, the whole test program aborts instead of each test failing
  // separately.
  static BBGlfwGame* host = [=] {
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
      fputs("glfwInit failed (is DISPLAY set?)\n", stderr);
      abort();
    }
    BBGlfwGame* h = new BBGlfwGame();
    bbInit();
    h->SetSwapInterval(0);
    h->SetDeviceWindow(width, height, BB_WINDOW_DECORATED);
    return h;
  }();
  return host;
}

namespace {

struct Scratch {
  std::string path;
  Scratch() {
    char name[] = "/tmp/hw_render_test.XXXXXX";
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder, so test programs
    // running side by side never share a folder.
    path = mkdtemp(name);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& ScratchDir() {
  // A function-local static is created on first use, and its destructor runs at program exit,
  // which removes the folder and everything in it.
  static Scratch dir;
  return dir.path;
}

std::string WriteTestPng(const std::string& name, int w, int h, int comp,
                         const std::vector<unsigned char>& bytes) {
  std::string path = ScratchDir() + "/" + name;
  // The row stride of w * comp means rows are tightly packed with no padding; a failed write is
  // recorded as a test failure, but the path is still returned.
  EXPECT_TRUE(stbi_write_png(path.c_str(), w, h, comp, bytes.data(), w * comp));
  return path;
}
