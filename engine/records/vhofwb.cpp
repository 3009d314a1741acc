// Outputs written behind; see vhofwb.h.
#include "engine/records/vhofwb.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ProcessQueries.h"
#include "engine/api/vhbusy.h"
#include "engine/api/vhmem.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhafopen.h"
#include "engine/records/vhfreq.h"
#include "engine/records/vhfstreq.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhswris.h"

// The writer of one output. The run's thread hands a request over under the lock and takes it
// back under the lock once the writer marked it done; in between the request, the bytes it
// writes and the file's position and limit fields are the writer's.
struct OutputWriteBehind {
  std::mutex lock;
  std::condition_variable handed;   // to the writer: a request to write, or the end
  std::condition_variable written;  // to the run: the request is written
  FileRequest* request = nullptr;   // handed over, until the run takes it back
  bool done = false;                // the writer has written the request
  bool ending = false;              // the writer is to end
  bool running = false;             // the thread was started
  bool noThread = false;            // no thread could be had: each write runs at its hand-over
  pthread_t thread{};
  char* other = nullptr;            // the buffer not being filled: free, or being written
  int64_t handOverAt = 0;
};

namespace {

// The framing a record may take beside its bytes (length header, terminators, alignment), as
// the output buffer's least size counts it.
constexpr int64_t kRecordFraming = 64;
constexpr int64_t kLongestUnknown = 65535;

bool helperServed(const EngineFile* file) {
  return file->helper.helperKind != 4 && (file->helper.stateFlags & 1) != 0;
}

// The writer thread: writes each request handed over and marks it done, until told to end. It
// takes no signal (they are the run's thread's) and issues no message.
void* writeBehind(void* argument) {
  auto* w = static_cast<OutputWriteBehind*>(argument);
  std::unique_lock<std::mutex> hold(w->lock);
  for (;;) {
    w->handed.wait(hold, [w] { return (w->request != nullptr && !w->done) || w->ending; });
    if (w->request == nullptr || w->done) return nullptr;
    FileRequest* request = w->request;
    hold.unlock();
    vhfile_transfer(request);
    hold.lock();
    w->done = true;
    w->written.notify_one();
  }
}

bool startThread(OutputWriteBehind* w) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const int made = pthread_create(&w->thread, nullptr, writeBehind, w);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return made == 0;
}

// Takes the request handed over back once it is written; none when nothing is in flight.
FileRequest* takeWritten(OutputWriteBehind* w) {
  FileRequest* request = nullptr;
  {
    std::unique_lock<std::mutex> hold(w->lock);
    if (w->request == nullptr) return nullptr;
    w->written.wait(hold, [w] { return w->done; });
    request = w->request;
    w->request = nullptr;
    w->done = false;
  }
  vhbusy_leave(1);
  return request;
}

// Completes the written request as an inline write is completed and checks it.
void check(FileRequest* request) {
  vhfile_request_done(request);
  vhfwrtp(request);
}

}  // namespace

int vhofwb_start(OutputFileControl* control) {
  if (control->behind != nullptr) return 1;
  const EngineFile* file = control->engineFile;
  if (file == nullptr || control->objectIo != nullptr || control->partitioner != nullptr ||
      control->buffer.base == nullptr || control->blockUnit <= 0) {
    return 0;
  }
  if (file->write != vhswris || file->objectIo != nullptr || file->compressed != 0 ||
      file->xmlWriter != nullptr || file->tape != nullptr || file->direct != 0 ||
      file->partitionWriter != nullptr || helperServed(file) ||
      vhafopen_served_by_worker(control->engineFile) != 0) {
    return 0;
  }
  if (get_permitted_processor_count() < 2) return 0;
  const int64_t capacity = control->buffer.capacity;
  void* place = vhgtmef_try(sizeof(OutputWriteBehind));
  if (place == nullptr) return 0;
  auto* other = static_cast<char*>(vhgtmef_try(capacity));
  if (other == nullptr) {
    vhfrmef(&place);
    return 0;
  }
  auto* w = new (place) OutputWriteBehind();
  w->other = other;
  // The buffer is handed over once it cannot be sure to take the longest record more: each
  // hand-over wakes the writer, so fewer and larger ones overlap best (measured: hand-overs of
  // 2 MiB merged 5M records in 0.38-0.53 s, of 1 MiB 0.46-0.61 s, of 512 KiB 0.58-0.70 s).
  const FileDefinition* def = control->definition;
  const int64_t longest =
      def != nullptr && def->maxRecordLength > 0 ? def->maxRecordLength : kLongestUnknown;
  w->handOverAt = std::max<int64_t>(control->blockUnit, capacity - longest - kRecordFraming);
  control->behind = w;
  return 1;
}

int32_t vhofwb_writers_allowed() {
  return static_cast<int32_t>(get_permitted_processor_count()) - 1;
}

void vhofwb_start_outputs(OutputFileControl* const* controls, int32_t count) {
  int32_t left = vhofwb_writers_allowed();
  for (int32_t o = 0; o < count && left > 0; ++o) {
    if (controls[o] != nullptr && vhofwb_start(controls[o]) != 0) --left;
  }
}

void vhofwb_end_outputs(OutputFileControl* const* controls, int32_t count) {
  for (int32_t o = 0; controls != nullptr && o < count; ++o) {
    if (controls[o] != nullptr) vhofwb_end(controls[o], 0);
  }
}

int vhofwb_flush_due(const OutputFileControl* control) {
  const OutputWriteBehind* w = control->behind;
  return w == nullptr || control->buffer.length >= w->handOverAt ? 1 : 0;
}

void vhofwb_wait(OutputFileControl* control) {
  OutputWriteBehind* w = control->behind;
  if (w == nullptr) return;
  FileRequest* request = takeWritten(w);
  if (request != nullptr) check(request);
}

int vhofwb_owns_bytes(const OutputFileControl* control) {
  const OutputBuffer& b = control->buffer;
  return b.start >= b.base && b.start + b.length <= b.base + b.capacity ? 1 : 0;
}

void vhofwb_hand_over(OutputFileControl* control, FileRequest* request, int64_t amount) {
  OutputWriteBehind* w = control->behind;
  OutputBuffer& b = control->buffer;
  if (w == nullptr || w->request != nullptr) reportInternalError(__FILE__, __LINE__);
  request->complete = 0;
  vhfile_take_sequence(request);
  if (!w->running && !w->noThread) {
    w->running = startThread(w);
    w->noThread = !w->running;
  }
  vhbusy_enter(1);
  if (w->noThread) {
    // Without a writer the write runs now; it is checked as one written behind would be.
    vhfile_transfer(request);
    w->request = request;
    w->done = true;
  } else {
    {
      std::lock_guard<std::mutex> hold(w->lock);
      w->request = request;
      w->done = false;
    }
    w->handed.notify_one();
  }
  // The part of a block behind the bytes handed over starts the other buffer.
  const int64_t rest = b.length - amount;
  char* filled = b.base;
  if (rest > 0) std::copy_n(b.start + amount, rest, w->other);
  b.base = w->other;
  b.start = b.base;
  b.length = rest;
  w->other = filled;
}

void vhofwb_end(OutputFileControl* control, int checkWrite) {
  OutputWriteBehind* w = control->behind;
  if (w == nullptr) return;
  FileRequest* request = takeWritten(w);
  if (w->running) {
    {
      std::lock_guard<std::mutex> hold(w->lock);
      w->ending = true;
    }
    w->handed.notify_one();
    pthread_join(w->thread, nullptr);
  }
  control->behind = nullptr;
  // The other buffer goes after the check: a write the operator has retried writes from it.
  struct Release {
    OutputWriteBehind* w;
    ~Release() {
      void* other = w->other;
      vhfrmef(&other);
      w->~OutputWriteBehind();
      void* place = w;
      vhfrmef(&place);
    }
  } release{w};
  if (request == nullptr) return;
  if (checkWrite != 0) {
    check(request);
  } else {
    vh_free_request(&request);
  }
}
