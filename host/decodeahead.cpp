// Decoding ahead on a worker thread; see decodeahead.h.
#include "host/decodeahead.h"

#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>

#include "codec/readers.h"
#include "platform/platform.h"

namespace {

struct Job {
  std::u16string file;
  bool started = false;  // the worker has taken it up
  bool done = false;     // the worker has finished it; `image` holds the result
  BBDecodedImage image;
};

size_t Bytes(const BBDecodedImage& image) {
  return image.data ? static_cast<size_t>(image.width) * image.height * image.components : 0;
}

// Shared with the worker. Never destroyed: a worker still decoding when the
// process exits must not find its queue freed under it.
struct Shared {
  std::mutex mutex;                 // guards everything below
  std::condition_variable changed;  // a job was done or taken
  std::list<Job> jobs;              // in queue order; a job leaves when taken
  size_t waiting = 0;               // bytes of done jobs not taken yet
  bool working = false;             // a worker thread is running
};
Shared& shared = *new Shared;

// Decodes the waiting jobs in queue order, pausing while the pixels not
// taken yet reach BB_DECODE_AHEAD_BYTES; ends when no job waits.
void Work() {
  std::unique_lock<std::mutex> lock(shared.mutex);
  for (;;) {
    Job* next = nullptr;
    for (Job& job : shared.jobs) {
      if (!job.started) {
        next = &job;
        break;
      }
    }
    if (!next) break;
    if (shared.waiting >= BB_DECODE_AHEAD_BYTES) {
      shared.changed.wait(lock);
      continue;
    }
    next->started = true;  // from here on the job stays until it is taken
    std::u16string file = next->file;
    lock.unlock();
    BBDecodedImage image;
    if (FILE* f = bb_platform_OpenFile(file, "rb")) {
      image.data = DecodeImage(f, &image.width, &image.height, &image.components);
      fclose(f);
    }
    if (image.data) PremultiplyAlpha(image.data, image.width, image.height, image.components);
    lock.lock();
    next->image = image;
    next->done = true;
    shared.waiting += Bytes(image);
    shared.changed.notify_all();
  }
  shared.working = false;
}

std::list<Job>::iterator Find(const std::u16string& file) {
  for (auto it = shared.jobs.begin(); it != shared.jobs.end(); ++it) {
    if (it->file == file) return it;
  }
  return shared.jobs.end();
}

}  // namespace

void BBDecodeAhead_Queue(const std::u16string& file) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (Find(file) != shared.jobs.end()) return;
  shared.jobs.emplace_back();
  shared.jobs.back().file = file;
  if (!shared.working) {
    // Ends by itself when the queue is empty. Where no thread can be made
    // (the web) nothing is decoded ahead: every file is the caller's.
    shared.working = bb_platform_StartThread([](void*) { Work(); }, nullptr);
  }
}

bool BBDecodeAhead_Take(const std::u16string& file, BBDecodedImage* out) {
  std::unique_lock<std::mutex> lock(shared.mutex);
  auto it = Find(file);
  if (it == shared.jobs.end()) return false;
  Job* job = &*it;
  // Not begun yet (asked for out of order, or the worker is pausing): the
  // caller decodes it now rather than wait behind others.
  bool mine = !job->started;
  if (!mine) {
    shared.changed.wait(lock, [job] { return job->done; });
    *out = job->image;
    shared.waiting -= Bytes(job->image);
  }
  shared.jobs.erase(it);
  shared.changed.notify_all();
  return !mine;
}
