// Decoding ahead on a worker thread; see decodeahead.h.
#include "host/decodeahead.h"

#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <thread>

#include "codec/readers.h"

namespace {

struct Job {
  std::string file;
  bool done = false;     // the worker has finished it; `image` holds the result
  BBDecodedImage image;
};

// Shared with the worker. Never destroyed: a worker still decoding when the
// process exits must not find its queue freed under it.
struct Shared {
  std::mutex mutex;               // guards everything below
  std::condition_variable ready;  // signalled whenever a job is done
  std::list<Job> jobs;            // in queue order; a job leaves when taken
  bool working = false;           // a worker thread is running
};
Shared& shared = *new Shared;

// Decodes the first waiting job until none waits, then ends.
void Work() {
  std::unique_lock<std::mutex> lock(shared.mutex);
  for (;;) {
    Job* next = nullptr;
    for (Job& job : shared.jobs) {
      if (!job.done) {
        next = &job;
        break;
      }
    }
    if (!next) break;
    std::string file = next->file;  // the job stays in the list until taken
    lock.unlock();
    BBDecodedImage image;
    if (FILE* f = fopen(file.c_str(), "rb")) {
      image.data = DecodeImage(f, &image.width, &image.height, &image.components);
      fclose(f);
    }
    lock.lock();
    next->image = image;
    next->done = true;
    shared.ready.notify_all();
  }
  shared.working = false;
}

Job* Find(const std::string& file) {
  for (Job& job : shared.jobs) {
    if (job.file == file) return &job;
  }
  return nullptr;
}

}  // namespace

void BBDecodeAhead_Queue(const std::string& file) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  if (Find(file)) return;
  shared.jobs.emplace_back();
  shared.jobs.back().file = file;
  if (!shared.working) {
    shared.working = true;
    std::thread(Work).detach();  // ends by itself when the queue is empty
  }
}

bool BBDecodeAhead_Take(const std::string& file, BBDecodedImage* out) {
  std::unique_lock<std::mutex> lock(shared.mutex);
  Job* job = Find(file);
  if (!job) return false;
  shared.ready.wait(lock, [job] { return job->done; });
  *out = job->image;
  for (auto it = shared.jobs.begin(); it != shared.jobs.end(); ++it) {
    if (&*it == job) {
      shared.jobs.erase(it);
      break;
    }
  }
  return true;
}
