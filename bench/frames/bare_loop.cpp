// The frame-timing benchmark's peer: a bare GLFW loop drawing one textured
// quad at 60 frames a second, paced like the game's loop (render, swap,
// sleep until the next frame is due, poll). Whatever gaps it shows on this
// machine are the machine's, not the game's.
//
// Usage: bench_bare_loop SECONDS. Logs its swaps like the game does, to the
// file named by HUDDLEWICK_SWAP_LOG (one wall-clock time per line).
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

const int kTextureSize = 256;  // one RGBA checkerboard

double Now() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

void SleepUntil(double when) {
  double left = when - Now();
  if (left <= 0) return;
  timespec t = {static_cast<time_t>(left), static_cast<long>((left - static_cast<long>(left)) * 1e9)};
  nanosleep(&t, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 10;
  const char* logPath = getenv("HUDDLEWICK_SWAP_LOG");
  FILE* log = logPath && *logPath ? fopen(logPath, "w") : nullptr;
  if (log) setvbuf(log, nullptr, _IONBF, 0);
  if (!glfwInit()) return 1;
  GLFWwindow* window = glfwCreateWindow(640, 480, "bare loop", nullptr, nullptr);
  if (!window) return 1;
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  std::vector<unsigned char> pixels(kTextureSize * kTextureSize * 4);
  for (int y = 0; y < kTextureSize; ++y) {
    for (int x = 0; x < kTextureSize; ++x) {
      unsigned char v = ((x / 32 + y / 32) & 1) ? 255 : 64;
      unsigned char* p = &pixels[(y * kTextureSize + x) * 4];
      p[0] = v, p[1] = v, p[2] = 128, p[3] = 255;
    }
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  glEnable(GL_TEXTURE_2D);

  const double period = 1.0 / 60;
  double start = Now();
  double next = start;
  for (int frame = 0; Now() - start < seconds && !glfwWindowShouldClose(window); ++frame) {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    float x = static_cast<float>(frame % 384);  // the quad moves, so every frame differs
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x, 100);
    glTexCoord2f(1, 0), glVertex2f(x + 256, 100);
    glTexCoord2f(1, 1), glVertex2f(x + 256, 356);
    glTexCoord2f(0, 1), glVertex2f(x, 356);
    glEnd();
    glfwSwapBuffers(window);
    if (log) fprintf(log, "%.6f\n", Now());
    next += period;
    if (Now() > next + 4 * period) next = Now();  // the game's loop drops a backlog too
    SleepUntil(next);
    glfwPollEvents();
  }
  glfwTerminate();
  return 0;
}
